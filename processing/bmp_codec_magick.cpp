#include "processing/bmp_codec.h"

namespace tobelin {

vips::VImage decode_bmp(VipsBlob* blob)
{
    return vips::VImage::magickload_buffer(blob,
                                           vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
}

EncodedBytes encode_bmp(const vips::VImage& image)
{
    VipsBlob* blob = image.magicksave_buffer(vips::VImage::option()->set("format", "bmp"));
    size_t length = 0;
    const void* data = vips_blob_get(blob, &length);
    EncodedBytes bytes{{std::string(static_cast<const char*>(data), length)}};
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

}  // namespace tobelin
