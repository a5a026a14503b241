// Path texts follow Windows conventions: '/' and '\' both separate, and a
// leading drive designation ("C:") is not part of a file name.
#pragma once

#include <string>
#include <string_view>

namespace tobelin {

bool is_path_separator(char c);

// The final component of a path text.
std::string file_name_of(std::string_view path);

// The text up to the last separator, without trailing separators unless only
// a root ("/", "C:/") would remain; empty when the path has no separator.
std::string folder_part_of(std::string_view path);

// Joins with '/', adding none where the folder already ends with a separator.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace tobelin
