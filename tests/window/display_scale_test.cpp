/*
 * Checks how design pixels become display pixels at a given dpi, first for single lengths, then
 * for paddings of two sides.
 */
#include <gtest/gtest.h>

#include "app/display_scale.h"

namespace tobelin {
namespace {

struct ScaleCase {
    double dpi;
    int design;
    int expected;
};

TEST(DisplayScale, DesignPixelsBecomeTheDisplaysRoundedOnce)
{
    // Halves round up: 10 at 120 dpi is 12.5 and becomes 13. Exact scaling of 600 at 95.9 dpi
    // would round to 599, so the first row demands that values close to 96 count as 96.
    const ScaleCase cases[] = {
        {96, 600, 600},   {96, 5, 5},       {95.9, 600, 600}, {96.4, 700, 700}, // X's 96
        {120, 600, 750},  {120, 10, 13},    {120, 5, 6},      {120, 15, 19},    // 125%
        {144, 600, 900},  {144, 5, 8},      {144, 700, 1050},                   // 150%
        {192, 600, 1200}, {192.38, 5, 10}, {192, 0, 0},                         // 200%
        {0, 600, 600},                                                          // none known
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(DisplayScale(c.dpi).px(c.design), c.expected) << c.dpi << " dpi, " << c.design;
}

TEST(DisplayScale, EachSideOfAPaddingIsScaled)
{
    EXPECT_EQ(DisplayScale(96).px(10, 0), "10 0");
    EXPECT_EQ(DisplayScale(120).px(0, 5), "0 6");
    EXPECT_EQ(DisplayScale(144).px(10, 5), "15 8");
}

}  // namespace
}  // namespace tobelin
