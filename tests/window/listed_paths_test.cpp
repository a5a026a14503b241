#include <gtest/gtest.h>
#include <string>

#include "app/listed_paths.h"

namespace tobelin {
namespace {

// Counts how often two texts are compared in full.
struct CountingEqual {
    size_t* comparisons;
    bool operator()(const std::string& a, const std::string& b) const
    {
        ++*comparisons;
        return a == b;
    }
};

TEST(ListedPaths, TellsRepeatsByTheirTextAlone)
{
    size_t comparisons = 0;
    ListedPaths<CountingEqual> listed(CountingEqual{&comparisons});
    const std::pair<std::string, bool> cases[] = {
        {"/photos/a.jpg", true},
        {"/photos/a.jpg", false},
        {"/photos/A.jpg", true},       // case
        {"/photos//a.jpg", true},      // separators
        {"/photos\\a.jpg", true},
        {"/photos/\u00e9.jpg", true},  // composed
        {"/photos/e\u0301.jpg", true}, // decomposed
        {"/photos/\u00e9.jpg", false},
        {"", true},
        {"", false},
    };
    for (const auto& [path, added] : cases)
        EXPECT_EQ(listed.add(path), added) << path;
    listed.clear();
    EXPECT_TRUE(listed.add("/photos/a.jpg"));
}

TEST(ListedPaths, ManyPathsTakeAboutOneComparisonEachAtMost)
{
    // Compared with every path before it, the 100,000th path alone would
    // take 99,999 comparisons; through the set, a new path is compared with
    // those of its own hash only, and a repeat with itself.
    size_t comparisons = 0;
    ListedPaths<CountingEqual> listed(CountingEqual{&comparisons});
    const size_t n = 100000;
    auto path = [](size_t i) { return "/home/user/Pictures/2026/trip/IMG_" + std::to_string(i) + ".jpg"; };
    for (size_t i = 0; i < n; ++i)
        ASSERT_TRUE(listed.add(path(i)));
    EXPECT_LT(comparisons, n / 100);
    const size_t before_repeats = comparisons;
    for (size_t i = 0; i < n; i += 10)
        ASSERT_FALSE(listed.add(path(i)));
    EXPECT_LT(comparisons - before_repeats, 2 * (n / 10));
}

}  // namespace
}  // namespace tobelin
