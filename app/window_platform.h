// What the window needs from the platform it runs on, one file each
// (window_platform_posix.cpp, window_platform_windows.cpp).
#pragma once

#include <string>

#include <tcl.h>

namespace tobelin {

// Tells the user why the program could not start, where they can see it:
// standard error here, a message box for a windowed Windows program.
void report_startup_failure(const std::string& sentence);

// Points Tcl and Tk at their script libraries and packages before Tcl_Init
// and Tk_Init: where the system keeps them, or beside the program that
// ships them (script_libraries_*.cpp on Linux, one per kind of build).
void find_script_libraries(Tcl_Interp* interp);

// Gives the window the program's own icon where the system takes it from
// the window (Windows); elsewhere the desktop entry names it.
void use_program_icon(Tcl_Interp* interp);

// The display's resolution in dots per inch, by which the window's sizes
// in pixels are scaled: the system's DPI on Windows, what Tk derives from
// the X server elsewhere. After Tk_Init.
double display_dpi(Tcl_Interp* interp);

// Whether Tk draws its controls here in fixed counts of the display's
// pixels (X11: borders, the scroll bar's width, the drop-down arrows), so
// that the window scales them itself; Windows' native theme sizes its own
// by the system DPI, which a program aware of it gets at the display's
// scale.
bool controls_in_fixed_pixels();

}  // namespace tobelin
