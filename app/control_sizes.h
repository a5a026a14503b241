// The pixel sizes that Tk gives its controls where they do not follow the
// display's scale (window_platform.h), scaled like the rest of the window.
#pragma once

#include <tcl.h>

#include "app/display_scale.h"

namespace tobelin {

// Before any control is made: the theme's style options for the ttk
// controls, the option database for the others. At 96 dpi every size is
// Tk's own, so nothing changes there.
void scale_control_sizes(Tcl_Interp* interp, const DisplayScale& scale);

}  // namespace tobelin
