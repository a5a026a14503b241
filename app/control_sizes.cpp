#include "app/control_sizes.h"

#include "app/tcl_call.h"
#include "app/window_platform.h"

namespace tobelin {
namespace {

// Tk 8.6's sizes on X11, in pixels there, which the design takes as its
// own; `fixed_pixels` of a size Tk keeps as they are whatever it is set to.
struct StyleSize {
    const char* style;
    const char* option;
    int design_pixels;
    int fixed_pixels;
};
const StyleSize kStyleSizes[] = {
    {".", "-borderwidth", 1, 0},            // the drop-downs' fields, the progress bar's trough
    {"TProgressbar", "-thickness", 15, 0},  // the bar
    // The drop-down arrow, 7 pixels wide in an arrow size of 12: the theme
    // insets it by a margin of 5 pixels that it does not scale.
    {"TCombobox", "-arrowsize", 7, 5},
};

struct OptionSize {
    const char* pattern;
    int design_pixels;
};
const OptionSize kOptionSizes[] = {
    {"*Entry.borderWidth", 1},
    {"*Entry.highlightThickness", 1},
    {"*Button.borderWidth", 1},
    {"*Button.highlightThickness", 1},
    {"*Listbox.borderWidth", 1},
    {"*Listbox.highlightThickness", 1},
    {"*Scrollbar.borderWidth", 1},
    {"*Scrollbar.width", 11},
    {"*Labelframe.borderWidth", 2},
};

}  // namespace

void scale_control_sizes(Tcl_Interp* interp, const DisplayScale& scale)
{
    if (!controls_in_fixed_pixels())
        return;
    for (const StyleSize& size : kStyleSizes)
        call(interp, {"ttk::style", "configure", size.style, size.option,
                      scale.px(size.design_pixels) + size.fixed_pixels});
    for (const OptionSize& size : kOptionSizes)
        call(interp, {"option", "add", size.pattern, scale.px(size.design_pixels)});
}

}  // namespace tobelin
