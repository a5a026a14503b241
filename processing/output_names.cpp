/*
 * Works out an output's name from its source, the name field and the WebP choice. The extension is
 * settled first by target_extension. output_file_name then puts a stem before it, either the
 * source's own or the custom base name with a number.
 */
#include "processing/output_names.h"

#include "processing/files/path_text.h"
#include "processing/images/base/image_format.h"
#include "processing/unicode_text.h"

namespace tobelin {
namespace {

std::string spaces_to_hyphens(std::string text)
{
    for (char& c : text)
        if (c == ' ')
            c = '-';
    return text;
}

}  // namespace

bool is_image_file(std::string_view path)
{
    std::string lower = to_lower(path);
    // An empty suffix must be passed over, because every text ends with it and each file would
    // then count as an image.
    for (const ImageFormatTraits& traits : kImageFormats)
        for (std::string_view suffix : traits.extensions)
            if (!suffix.empty() && lower.ends_with(suffix))
                return true;
    return false;
}

std::string get_auto_filename(std::string_view stem)
{
    return spaces_to_hyphens(to_lower(stem));
}

std::string normalize_base_name(std::string_view field_text)
{
    return spaces_to_hyphens(trim_white_space(field_text));
}

// The last dot divides the name: "a.tar.gz" gives "a.tar" and ".gz". A name with nothing but dots
// before its last dot stays whole, so ".profile" has no extension.
StemAndExtension split_file_name(std::string_view file_name)
{
    size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos ||
        file_name.find_first_not_of('.') > dot)  // nothing but dots before it
        return {std::string(file_name), ""};
    return {std::string(file_name.substr(0, dot)), std::string(file_name.substr(dot))};
}

std::string target_extension(std::string_view src_path, bool is_image, bool convert_to_webp)
{
    if (convert_to_webp && is_image)
        return ".webp";
    return to_lower(split_file_name(file_name_of(src_path)).extension);
}

std::string output_file_name(std::string_view src_path, std::string_view target_ext,
                             std::string_view custom_base_name, int& count)
{
    if (custom_base_name.empty())
        return get_auto_filename(split_file_name(file_name_of(src_path)).stem) + std::string(target_ext);
    // The number is used before it advances: "trip" with count 1 and ".webp" gives "trip-1.webp"
    // and leaves count at 2.
    return std::string(custom_base_name) + "-" + std::to_string(count++) + std::string(target_ext);
}

std::string DestinationPath::text() const
{
    return join_path(folder, file_name);
}

DestinationPath destination_path(std::string_view new_folder_path, std::string_view new_filename)
{
    return {std::string(new_folder_path), std::string(new_filename)};
}

}  // namespace tobelin
