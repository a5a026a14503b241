/*
 * Splits and joins path texts by scanning characters, without asking the file system. Both
 * splitting functions search backwards for a separator and stop at the drive designation.
 */
#include "processing/path_text.h"

namespace tobelin {
namespace {

bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

size_t drive_length(std::string_view path)
{
    return path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':' ? 2 : 0;
}

}  // namespace

bool is_path_separator(char c)
{
    return c == '/' || c == '\\';
}

std::string file_name_of(std::string_view path)
{
    // Starting behind the drive makes "C:photo.jpg" yield "photo.jpg". A path that ends in a
    // separator yields an empty name.
    size_t start = drive_length(path);
    for (size_t i = path.size(); i > start; --i) {
        if (is_path_separator(path[i - 1])) {
            start = i;
            break;
        }
    }
    return std::string(path.substr(start));
}

std::string folder_part_of(std::string_view path)
{
    size_t drive = drive_length(path);
    size_t last = std::string_view::npos;
    for (size_t i = path.size(); i > drive; --i) {
        if (is_path_separator(path[i - 1])) {
            last = i - 1;
            break;
        }
    }
    if (last == std::string_view::npos)
        return "";
    std::string_view head = path.substr(0, last + 1);
    size_t end = head.size();
    while (end > drive && is_path_separator(head[end - 1]))
        --end;
    // For "C:/a.txt" the head is "C:/" and stripping brings end down to 2, the drive's length. The
    // separator must stay, since "C:" alone means the current folder on that drive.
    if (end == drive)
        return std::string(head);  // only a root remains: keep its separators
    return std::string(head.substr(0, end));
}

std::string join_path(std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (!joined.empty() && !is_path_separator(joined.back()))
        joined += '/';
    joined += name;
    return joined;
}

}  // namespace tobelin
