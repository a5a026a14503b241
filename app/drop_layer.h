// How files dropped from the desktop reach the list, by platform: tkdnd on
// X11 (drop_layer_tkdnd.cpp), the program's own small layer on Windows
// (drop_layer_windows.cpp). Both end in the same command, which takes the
// dropped paths as one Tcl list.
#pragma once

#include <string>

#include <tcl.h>

namespace tobelin {

// Makes the main window drop-capable; throws TclError (Tcl's reason) when
// it cannot.
void start_drop_layer(Tcl_Interp* interp);

// Files dropped onto `widget`, and nowhere else, are passed to `command`.
void register_drop_target(Tcl_Interp* interp, const std::string& widget, const std::string& command);

}  // namespace tobelin
