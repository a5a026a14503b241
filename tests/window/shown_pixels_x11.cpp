/*
 * Copies a widget's pixels back from the X server into rows indexed [y][x], throwing when the
 * widget or its image cannot be had.
 */
#include "tests/window/shown_pixels.h"

#include <stdexcept>

#include <X11/Xutil.h>
#include <tk.h>

namespace tobelin::test {

std::optional<Pixels> shown_pixels(Tcl_Interp* interp, const std::string& widget)
{
    Tk_Window window = Tk_NameToWindow(interp, widget.c_str(), Tk_MainWindow(interp));
    if (!window)
        throw std::runtime_error("no widget " + widget);
    // The window must be mapped and within the screen, or the server answers BadMatch.
    XImage* image = XGetImage(Tk_Display(window), Tk_WindowId(window), 0, 0,
                              static_cast<unsigned>(Tk_Width(window)), static_cast<unsigned>(Tk_Height(window)),
                              AllPlanes, ZPixmap);
    if (!image)
        throw std::runtime_error("cannot read " + widget + " back from the display");
    Pixels pixels(static_cast<size_t>(Tk_Height(window)), std::vector<uint32_t>(static_cast<size_t>(Tk_Width(window))));
    // The mask keeps the low 24 bits: 0xFF102030 is stored as 0x102030.
    for (int y = 0; y < Tk_Height(window); ++y)
        for (int x = 0; x < Tk_Width(window); ++x)
            pixels[static_cast<size_t>(y)][static_cast<size_t>(x)] = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

}  // namespace tobelin::test
