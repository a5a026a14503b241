/*
 * Plain arithmetic on frame numbers and costs, with no shared state: where to cut an animation and
 * in which order to take the pieces.
 */
#include "processing/images/animation/animation_cuts.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace tobelin {

std::vector<int> piece_starts(int frames, int pieces, const std::vector<int>& may_start, int least_frames)
{
    std::vector<int> starts{0};
    for (int k = 1; k < pieces; ++k) {
        // 100 frames in 3 pieces aim at 33 and 66; the product is taken in long long, as it can
        // exceed an int.
        const int even = static_cast<int>(static_cast<long long>(k) * frames / pieces);
        auto after = std::lower_bound(may_start.begin(), may_start.end(), even);
        int nearest = -1;
        if (after != may_start.end())
            nearest = *after;
        if (after != may_start.begin() && (nearest < 0 || even - *std::prev(after) < nearest - even))
            nearest = *std::prev(after);
        // A cut too near the previous one or the end is dropped, not moved.
        if (nearest - starts.back() >= least_frames && frames - nearest >= least_frames)
            starts.push_back(nearest);
    }
    return starts;
}

std::vector<int> costliest_first(const std::vector<uint64_t>& costs)
{
    std::vector<int> order(costs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return costs[static_cast<size_t>(a)] > costs[static_cast<size_t>(b)];
    });
    return order;
}

}  // namespace tobelin
