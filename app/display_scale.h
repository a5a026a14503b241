// Sizes in the window's design are in pixels of 1/96 inch, as Windows and
// CSS count them; on a display of more dots per inch each becomes more of
// the display's own pixels. Fonts are in points and need none of this.
#pragma once

#include <string>

namespace tobelin {

class DisplayScale {
public:
    // The display's resolution. It is rounded to whole dots per inch first:
    // X servers derive it from a screen size in whole millimetres, so
    // 96 dpi comes back as 95.9, and 600 pixels must stay 600 there.
    explicit DisplayScale(double dots_per_inch);

    // One size of the design, in the display's pixels.
    int px(int design_pixels) const;
    // Tk's two-sided padding ("before after"), each side scaled.
    std::string px(int before, int after) const;

private:
    double factor_;
};

}  // namespace tobelin
