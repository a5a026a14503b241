/*
 * Spreads cuts evenly over the frames, moving each to the nearest allowed start, the later one on
 * a tie.
 */
#include "processing/images/animation_cuts.h"

#include <algorithm>
#include <cstdlib>

namespace tobelin {

std::vector<int> piece_starts(int frames, int pieces, const std::vector<int>& may_start, int least_frames)
{
    std::vector<int> starts{0};
    for (int k = 1; k < pieces; ++k) {
        const int even = static_cast<int>(static_cast<long long>(k) * frames / pieces);
        auto after = std::lower_bound(may_start.begin(), may_start.end(), even);
        int nearest = -1;
        if (after != may_start.end())
            nearest = *after;
        if (after != may_start.begin() && (nearest < 0 || even - *std::prev(after) < nearest - even))
            nearest = *std::prev(after);
        // Drops repeated or crowded cuts, so fewer pieces may result. 10 frames in 4 pieces, cut
        // anywhere, start at 0, 2, 5 and 7.
        if (nearest - starts.back() >= least_frames && frames - nearest >= least_frames)
            starts.push_back(nearest);
    }
    return starts;
}

}  // namespace tobelin
