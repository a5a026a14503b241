/*
 * Hands both directions to libvips' ImageMagick operations: loading fails on a truncated BMP, and
 * take_blob turns the saved buffer into EncodedBytes.
 */
#include "processing/bmp_codec.h"

#include "processing/image_loading.h"

namespace tobelin {

vips::VImage decode_bmp(VipsBlob* blob)
{
    return vips::VImage::magickload_buffer(blob,
                                           vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
}

EncodedBytes encode_bmp(const vips::VImage& image)
{
    return take_blob(image.magicksave_buffer(vips::VImage::option()->set("format", "bmp")));
}

}  // namespace tobelin
