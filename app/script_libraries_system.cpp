#include "app/window_platform.h"

namespace tobelin {

// The system's Tcl and Tk know where their libraries and packages are
// installed.
void find_script_libraries(Tcl_Interp*) {}

}  // namespace tobelin
