/*
 * Always returns an empty optional, on which the arrow test skips.
 */
#include "tests/window/shown_pixels.h"

namespace tobelin::test {

std::optional<Pixels> shown_pixels(Tcl_Interp*, const std::string&)
{
    return std::nullopt;
}

}  // namespace tobelin::test
