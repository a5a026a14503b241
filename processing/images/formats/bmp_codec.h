// BMP between libvips images and the program's own reader and writer
// (bmp_format), which libvips lacks.
#pragma once

#include <string_view>

#include <vips/vips8>

#include "processing/images/base/encoded_bytes.h"

namespace tobelin {

// Decodes the BMP that `bytes` hold into an image that owns its pixels.
vips::VImage decode_bmp(std::string_view bytes);

// 24-bit, or 32-bit where the image has alpha.
EncodedBytes encode_bmp(const vips::VImage& image);

}  // namespace tobelin
