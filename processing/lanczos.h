// Lanczos-3 resampling of an image held in memory. libvips reduces with a
// Lanczos kernel but enlarges with an interpolator, so enlargement comes here.
#pragma once

#include <vips/vips8>

namespace tobelin {

// Resamples `image` to exactly width x height; the result is float.
vips::VImage lanczos_resample(const vips::VImage& image, int width, int height);

}  // namespace tobelin
