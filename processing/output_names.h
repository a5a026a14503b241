// Names of the files that a run writes into its output folder.
#pragma once

#include <string>
#include <string_view>

namespace tobelin {

// Whether the path, lower-cased, ends with one of the image formats'
// extensions; every other file is only copied.
bool is_image_file(std::string_view path);

// The automatic stem: lower-cased, each U+0020 space turned into '-'.
std::string get_auto_filename(std::string_view stem);

// The base name from the name field; empty selects automatic naming.
std::string normalize_base_name(std::string_view field_text);

struct StemAndExtension {
    std::string stem;
    std::string extension;  // empty, or its only dot and what follows it
};
StemAndExtension split_file_name(std::string_view file_name);

// ".webp" for an image under the WebP choice, else the source's own
// extension, lower-cased (possibly empty). `is_image` is is_image_file's
// answer for the source.
std::string target_extension(std::string_view src_path, bool is_image, bool convert_to_webp);

// The output's name, at the entry's turn, from its planned extension:
// automatic naming when `custom_base_name` is empty, otherwise numbered
// naming, which advances `count`.
std::string output_file_name(std::string_view src_path, std::string_view target_ext,
                             std::string_view custom_base_name, int& count);

// Where an output is written: one name directly inside the output folder.
struct DestinationPath {
    std::string folder;
    std::string file_name;

    std::string text() const;
};
DestinationPath destination_path(std::string_view new_folder_path, std::string_view new_filename);

}  // namespace tobelin
