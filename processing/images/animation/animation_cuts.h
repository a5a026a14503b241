#pragma once

#include <cstdint>
#include <vector>

namespace tobelin {

// Where the pieces of an animation of `frames` frames start: at frame 0,
// then at about every frames/pieces frames, each on the frame of
// `may_start` (sorted) nearest to it, the later of two as near: the
// earlier piece then grows, not the next, which the earlier may have
// shrunk already. Every piece holds at least `least_frames`; fewer pieces
// come back when the frames allow no more.
std::vector<int> piece_starts(int frames, int pieces, const std::vector<int>& may_start, int least_frames);

// The order in which to take pieces of these costs: the costliest first,
// so that the last one left for a thread is a cheap one; equal costs in
// their own order.
std::vector<int> costliest_first(const std::vector<uint64_t>& costs);

}  // namespace tobelin
