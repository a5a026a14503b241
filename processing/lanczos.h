// Lanczos-3 resampling that streams: libvips reduces with a Lanczos kernel
// but enlarges with an interpolator, so enlargement comes here. Each pass
// is a libvips image computed region by region, so only the rows and
// columns that a region needs are ever in memory.
#pragma once

#include <vips/vips8>

namespace tobelin {

// Resamples `image` to exactly width x height; the result is float.
vips::VImage lanczos_resample(const vips::VImage& image, int width, int height);

}  // namespace tobelin
