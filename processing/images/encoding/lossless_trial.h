// Which WebP outputs are encoded lossless too, so that the lighter of the
// two is kept. Lossless coding wins on pictures of few colours (screenshots,
// diagrams, icons) and costs about six times a lossy encoding on
// photographs, where it never wins: the rule has to know beforehand, and
// cheaply (measured in docs/performance.md).
#pragma once

#include <cstddef>
#include <cstdint>

#include <vips/vips8>

#include "processing/images/loading/image_loading.h"

namespace tobelin {

// Of the 79 screenshots, diagrams and icons measured, every one that came
// out lighter lossless had at most 927 colours at its own size and 4227
// once scaled; the photographs and photo-like wallpapers that would pay for
// a trial in vain mostly have tens of thousands.
inline constexpr size_t kLosslessTrialColours = 8192;

// What a trial holds beyond the lossy encoding, a pixel: the copy of the
// pixels and libwebp's lossless state. Measured beyond the rest of the
// estimate: 13 on a screenshot, 15 on noise of 64 colours (the worst case
// for the lossless encoder); and one to spare.
inline constexpr uint64_t kLosslessTrialBytes = 16;

// Only pictures (or an animation's frames) of up to 40 megapixels get a
// trial: an 8K screen's screenshot is 33. A 100-megapixel picture, which
// fits the memory budget as lossy WebP, would not with a trial beside it.
inline constexpr uint64_t kLosslessTrialPixels = 40'000'000;

constexpr bool lossless_trial_fits(uint64_t pixels)
{
    return pixels <= kLosslessTrialPixels;
}

// Whether the source was coded lossy (JPEG, lossy WebP): its pixels carry
// that codec's noise, which lossless coding pays for in full, so such a
// picture never gets a lossless trial. Reads a WebP's chunks.
bool source_coded_lossy(const ImageFile& file);

// Whether the 8-bit picture, computed into memory, has at most `limit`
// distinct pixel values (every band counted, alpha too); counting stops
// past the limit, so a photograph is told within its first rows.
bool has_few_colours(const vips::VImage& in_memory, size_t limit);

}  // namespace tobelin
