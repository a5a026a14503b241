/*
 * Takes path texts apart and joins them by their characters alone, without asking the file system.
 * A drive prefix is measured first, and the backward scans for a separator stop at it, so "C:"
 * never ends up in a file name. The functions share no state and return strings of their own,
 * which stay valid after the viewed text is gone.
 */
#include "processing/files/path_text.h"

#include <string>

namespace tobelin {
namespace {

bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

size_t drive_length(std::string_view path, PathStyle style)
{
    return style == PathStyle::windows && path.size() >= 2 && is_ascii_letter(path[0]) &&
                   path[1] == ':'
               ? 2
               : 0;
}

}  // namespace

bool is_path_separator(char c, PathStyle style)
{
    return c == '/' || (style == PathStyle::windows && c == '\\');
}

std::string file_name_of(std::string_view path, PathStyle style)
{
    // With no separator the name starts after the drive: "C:notes.txt" gives "notes.txt". A path
    // ending in a separator gives an empty name.
    size_t start = drive_length(path, style);
    for (size_t i = path.size(); i > start; --i) {
        if (is_path_separator(path[i - 1], style)) {
            start = i;
            break;
        }
    }
    return std::string(path.substr(start));
}

std::string folder_part_of(std::string_view path, PathStyle style)
{
    size_t drive = drive_length(path, style);
    size_t last = std::string_view::npos;
    for (size_t i = path.size(); i > drive; --i) {
        if (is_path_separator(path[i - 1], style)) {
            last = i - 1;
            break;
        }
    }
    if (last == std::string_view::npos)
        return "";
    std::string_view head = path.substr(0, last + 1);
    size_t end = head.size();
    while (end > drive && is_path_separator(head[end - 1], style))
        --end;
    // For "C:\file" the head "C:\" shrinks to the drive's 2 characters, so it is returned whole;
    // "C:" alone would mean the drive's current folder. "a//b" gives "a".
    if (end == drive)
        return std::string(head);  // only a root remains: keep its separators
    return std::string(head.substr(0, end));
}

std::string join_path(std::string_view folder, std::string_view name, PathStyle style)
{
    std::string joined(folder);
    // An empty folder gets no separator, which would turn a relative name into one at the root.
    if (!joined.empty() && !is_path_separator(joined.back(), style))
        joined += style == PathStyle::windows ? '\\' : '/';
    joined += name;
    return joined;
}

namespace {

// Names that Windows takes for devices, whatever extension follows, and
// names that it would change: a trailing dot or space is dropped, and a
// few characters are never part of a name.
bool is_windows_file_name(std::string_view name)
{
    // back() needs a non-empty name; the caller has refused empty ones before this.
    if (name.back() == '.' || name.back() == ' ')
        return false;
    // Unsigned, so that UTF-8 bytes above 127 don't compare as negative and pass for control
    // characters.
    for (unsigned char c : name)
        if (c < 32 || std::string_view("<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    // Cut at the first dot, not the last: "nul .tar.gz" becomes "nul ", then "NUL", and is
    // refused.
    std::string device(name.substr(0, name.find('.')));
    while (!device.empty() && device.back() == ' ')
        device.pop_back();
    for (char& c : device)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (std::string_view reserved : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (device == reserved)
            return false;
    // Exactly four characters: "COM1" is refused, "COM10" passes.
    const bool numbered = device.size() == 4 && (device.starts_with("COM") || device.starts_with("LPT"));
    return !(numbered && device[3] >= '0' && device[3] <= '9');
}

}  // namespace

bool is_name_inside_folder(std::string_view name, PathStyle style)
{
    if (name.empty() || name == "." || name == ".." || drive_length(name, style) > 0)
        return false;
    for (char c : name)
        if (c == '\0' || is_path_separator(c, style))
            return false;
    return style != PathStyle::windows || is_windows_file_name(name);
}

}  // namespace tobelin
