#include "app/window_platform.h"

#include <cstdio>

namespace tobelin {

void report_startup_failure(const std::string& sentence)
{
    std::fprintf(stderr, "tobelin: %s\n", sentence.c_str());
}

// The system's Tcl and Tk know where their libraries are installed.
void find_script_libraries(Tcl_Interp*) {}

void use_program_icon(Tcl_Interp*) {}

}  // namespace tobelin
