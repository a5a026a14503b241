#include "app/window_platform.h"

#include <cstdio>

#include "app/tcl_call.h"

namespace tobelin {

void report_startup_failure(const std::string& sentence)
{
    std::fprintf(stderr, "tobelin: %s\n", sentence.c_str());
}

void use_program_icon(Tcl_Interp*) {}

// Tk's scaling is pixels per point, from the X server's screen size in
// millimetres; it is what Tk sizes fonts by.
double display_dpi(Tcl_Interp* interp)
{
    double pixels_per_point = 0;
    TclObj scaling = call(interp, {"tk", "scaling"});
    if (Tcl_GetDoubleFromObj(interp, scaling.get(), &pixels_per_point) != TCL_OK)
        throw TclError("Tk's scaling is not a number: " + utf8_of(scaling.get()));
    return pixels_per_point * 72.0;
}

bool controls_in_fixed_pixels()
{
    return true;
}

}  // namespace tobelin
