// Lanczos-3 resampling that streams: libvips reduces with a Lanczos kernel
// but enlarges with an interpolator, so enlargement comes here. Each pass
// is a libvips image computed region by region, so only the rows and
// columns that a region needs are ever in memory.
#pragma once

#include <vips/vips8>

namespace tobelin {

// Resamples `image` to exactly width x height. The result is float, or
// `format` (8- or 16-bit), rounded and clipped as rint() and a cast would.
vips::VImage lanczos_resample(const vips::VImage& image, int width, int height,
                              VipsBandFormat format = VIPS_FORMAT_FLOAT);

}  // namespace tobelin
