// JPEG outputs, encoded by jpegli from the rows that the libvips pipeline
// computes, strip by strip: the picture is never held whole, only, where
// it is small enough, its DCT coefficients.
#pragma once

#include <optional>

#include <vips/vips8>

#include "processing/images/base/encoded_bytes.h"

namespace tobelin {

// `image` has no alpha; its metadata are what the output keeps. Without a
// quality, 75, libvips's default.
EncodedBytes encode_jpeg(vips::VImage image, std::optional<int> quality);

}  // namespace tobelin
