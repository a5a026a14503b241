// BMP, which libvips reads and writes only through ImageMagick: where
// libvips has it (bmp_codec_magick.cpp), and through Windows' own imaging
// component where it does not, in the Windows build (bmp_codec_wic.cpp).
#pragma once

#include <vips/vips8>

#include "processing/image_library.h"

namespace tobelin {

// Decodes the BMP that `blob` holds. The image may refer to the blob; the
// caller keeps the blob alive as long as the image.
vips::VImage decode_bmp(VipsBlob* blob);

EncodedBytes encode_bmp(const vips::VImage& image);

}  // namespace tobelin
