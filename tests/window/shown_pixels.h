// What a widget shows on the display, read back pixel by pixel: where Tk
// draws its controls itself (X11). None on Windows, whose native theme
// draws them at the system's scale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tcl.h>

namespace tobelin::test {

// Rows of 0xRRGGBB, the widget's whole area.
using Pixels = std::vector<std::vector<uint32_t>>;
std::optional<Pixels> shown_pixels(Tcl_Interp* interp, const std::string& widget);

}  // namespace tobelin::test
