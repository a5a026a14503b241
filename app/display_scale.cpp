/*
 * Turns design sizes into display pixels by one factor fixed at construction: 144 dpi gives 1.5,
 * so 15 becomes 23, halves rounding up.
 */
#include "app/display_scale.h"

#include <cmath>

namespace tobelin {

DisplayScale::DisplayScale(double dots_per_inch)
    : factor_(dots_per_inch > 0 ? std::round(dots_per_inch) / 96.0 : 1.0)
{
}

int DisplayScale::px(int design_pixels) const
{
    return static_cast<int>(std::lround(design_pixels * factor_));
}

std::string DisplayScale::px(int before, int after) const
{
    return std::to_string(px(before)) + " " + std::to_string(px(after));
}

}  // namespace tobelin
