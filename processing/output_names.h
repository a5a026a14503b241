// Names of the files that a run writes into its output folder.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tobelin {

// The image suffixes; every other suffix marks a file that is only copied.
inline constexpr std::array<std::string_view, 7> valid_extensions = {
    ".jpg", ".jpeg", ".png", ".bmp", ".webp", ".tiff", ".gif"};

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

struct NewFilename {
    std::string new_filename;
    std::string target_ext;
};

// ".webp" for an image under the WebP choice, else the source's own
// extension, lower-cased (possibly empty).
std::string target_extension(std::string_view src_path, bool convert_to_webp);
// The same for a source whose image-type test has been made.
std::string target_extension(std::string_view src_path, bool is_image, bool convert_to_webp);

// Names the output for one source; numbered naming advances `count`.
NewFilename make_new_filename(std::string_view src_path, std::string_view custom_base_name,
                              bool convert_to_webp, int& count);
// The name alone, for a source whose target extension is known.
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
