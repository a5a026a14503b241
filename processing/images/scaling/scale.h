// Scaling a picture to the output's size: the size rule, the shrink that
// its loader may do while decoding, and Lanczos-3 with alpha kept right.
#pragma once

#include <optional>

#include <vips/vips8>

namespace tobelin {

// The height for `target_width`: the ratio first, the product second, both in
// double precision, truncated toward zero.
long long scaled_height(int width, int height, int target_width);

// The output's height for one picture (or frame) of width x height, of an
// image of `frames` such frames: the size rule when a target width is
// given; throws ImageError beyond the pixel limit or for no height.
int output_height(int width, int height, int frames, std::optional<int> target_width);

// The factor (1, 2, 4 or 8) that the loader may shrink by while it decodes.
int shrink_on_load(int width, int height, int target_width, long long target_height);

// Lanczos-3 to exactly width x height, in the image's own format.
// `opaque`: the picture's alpha, if any, is full everywhere.
vips::VImage scale_to(vips::VImage image, int width, int height, bool opaque = false);

// Flattened onto white, for an output without alpha.
vips::VImage flatten_onto_white(vips::VImage image);

}  // namespace tobelin
