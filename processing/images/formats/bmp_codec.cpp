#include "processing/images/formats/bmp_codec.h"

#include <memory>

#include "processing/images/base/image_limits.h"
#include "processing/images/formats/bmp_format.h"

namespace tobelin {

vips::VImage decode_bmp(std::string_view bytes)
{
    // A picture larger than every job together may hold is refused before
    // its pixels are allocated.
    auto picture = std::make_unique<BmpPicture>(read_bmp(bytes, kMaxImagePixels, kImageMemoryBudget));
    VipsImage* image = vips_image_new_from_memory(picture->pixels.data(), picture->pixels.size(),
                                                  static_cast<int>(picture->width),
                                                  static_cast<int>(picture->height), picture->bands,
                                                  VIPS_FORMAT_UCHAR);
    if (!image)
        throw vips::VError();
    // The pixels live as long as the image.
    g_signal_connect(image, "postclose",
                     G_CALLBACK(+[](VipsImage*, BmpPicture* owned) { delete owned; }), picture.release());
    return vips::VImage(image).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

EncodedBytes encode_bmp(const vips::VImage& image)
{
    // Eight-bit colour; alpha where the image has it.
    const vips::VImage rgb = image.colourspace(VIPS_INTERPRETATION_sRGB).cast(VIPS_FORMAT_UCHAR);
    size_t size = 0;
    struct Free {
        void operator()(void* p) const { g_free(p); }
    };
    const std::unique_ptr<void, Free> pixels(rgb.write_to_memory(&size));
    EncodedBytes bytes;
    bytes.pieces.push_back(write_bmp(static_cast<uint32_t>(rgb.width()), static_cast<uint32_t>(rgb.height()),
                                     rgb.bands(), static_cast<const uint8_t*>(pixels.get())));
    return bytes;
}

}  // namespace tobelin
