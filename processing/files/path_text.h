// Path texts by the rules of a platform. On POSIX systems only '/'
// separates and every other character, '\' and ':' among them, belongs to a
// name. On Windows '/' and '\' both separate, and a leading drive
// designation ("C:") is no part of a file name. The program uses the rules
// of the platform it is built for; both sets are kept and tested here.
#pragma once

#include <string>
#include <string_view>

namespace tobelin {

enum class PathStyle { posix, windows };

#ifdef _WIN32
inline constexpr PathStyle kPlatformPathStyle = PathStyle::windows;
#else
inline constexpr PathStyle kPlatformPathStyle = PathStyle::posix;
#endif

bool is_path_separator(char c, PathStyle style = kPlatformPathStyle);

// The final component of a path text.
std::string file_name_of(std::string_view path, PathStyle style = kPlatformPathStyle);

// The text up to the last separator, without trailing separators unless only
// a root ("/", "C:/") would remain; empty when the path has no separator.
std::string folder_part_of(std::string_view path, PathStyle style = kPlatformPathStyle);

// Joins with the platform's separator, adding none where the folder already
// ends with a separator.
std::string join_path(std::string_view folder, std::string_view name,
                      PathStyle style = kPlatformPathStyle);

// Whether `name`, joined to a folder, names an entry directly inside it:
// not empty, not "." or "..", no separator, no drive, no NUL; on Windows
// also no device name (CON, NUL, COM1, ...), no trailing dot or space, and
// none of the characters that Windows keeps out of names.
bool is_name_inside_folder(std::string_view name, PathStyle style = kPlatformPathStyle);

}  // namespace tobelin
