// Telling the user why the program could not start, where this platform lets
// them see it: standard error here, a message box for a windowed Windows
// program (startup_failure_posix.cpp, startup_failure_windows.cpp).
#pragma once

#include <string>

namespace tobelin {

void report_startup_failure(const std::string& sentence);

}  // namespace tobelin
