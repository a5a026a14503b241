#include "app/drop_layer.h"

namespace tobelin {

// Windows has no tkdnd: drops from Explorer come as WM_DROPFILES to the
// top-level frame. Until that layer is in, the list takes files from the
// file dialog only.
void start_drop_layer(Tcl_Interp*) {}

void register_drop_target(Tcl_Interp*, const std::string&, const std::string&) {}

}  // namespace tobelin
