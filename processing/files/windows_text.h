// Text crossing to Windows: UTF-8 everywhere inside the program, UTF-16 at
// the Win32 API. Built for Windows only.
#pragma once

#include <string>
#include <string_view>

namespace tobelin {

std::wstring wide_of(std::string_view utf8);
std::string utf8_of_wide(std::wstring_view wide);

// A UTF-8 path for the wide file API; a long absolute one gets the "\\?\"
// form, which lifts the 260-character limit.
std::wstring windows_path(const std::string& utf8);

// The running program's own file, as Windows names it.
std::wstring program_file();

// The system's text for a Win32 error code, as UTF-8.
std::string windows_error_text(unsigned long error);

}  // namespace tobelin
