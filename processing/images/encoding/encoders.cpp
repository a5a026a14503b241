#include "processing/images/encoding/encoders.h"

#include <cstdint>
#include <utility>

#include "processing/images/base/image_error.h"
#include "processing/images/base/image_limits.h"
#include "processing/images/encoding/jpeg_encoder.h"
#include "processing/images/encoding/pieces_target.h"
#include "processing/images/formats/bmp_codec.h"
#include "processing/images/scaling/scale.h"

namespace tobelin {

using vips::VImage;

namespace {

EncodedBytes save_png(const VImage& image, VipsForeignPngFilter filter)
{
    PiecesTarget out;
    image.pngsave_target(out.target(), VImage::option()->set("filter", filter)->set("compression", 8));
    return out.take();
}

// Lossless either way. Each row is filtered as suits it best, then zlib at
// 8: about ImageMagick's time, and lighter than it (docs/performance.md).
// A mostly transparent picture, though, compresses better unfiltered, and
// only trying tells: a picture with alpha small enough to hold is encoded
// both ways, and the lighter kept.
EncodedBytes encode_png(VImage image)
{
    const uint64_t bytes = static_cast<uint64_t>(image.width()) * static_cast<uint64_t>(image.height()) *
                           static_cast<uint64_t>(image.bands()) * vips_format_sizeof(image.format());
    if (!png_tried_both_ways(image.bands(), bytes))
        return save_png(image, VIPS_FOREIGN_PNG_FILTER_ALL);
    image = image.copy_memory();
    EncodedBytes adaptive = save_png(image, VIPS_FOREIGN_PNG_FILTER_ALL);
    EncodedBytes unfiltered = save_png(image, VIPS_FOREIGN_PNG_FILTER_NONE);
    return unfiltered.size() < adaptive.size() ? std::move(unfiltered) : std::move(adaptive);
}

}  // namespace

EncodedBytes encode(VImage image, ImageFormat format, std::optional<int> quality, WebpCoding webp_coding,
                    double gif_palette_reuse_error)
{
    PiecesTarget out;
    switch (format) {
    case ImageFormat::jpeg: {
        // The encoder would flatten other layouts with alpha itself, but onto
        // 255 whatever their format: black for 16-bit grey.
        if (image.has_alpha())
            image = flatten_onto_white(image);
        return encode_jpeg(image, quality);
    }
    case ImageFormat::webp: return encode_webp(image, quality, webp_coding);
    case ImageFormat::png: return encode_png(image);
    case ImageFormat::gif:
        image.gifsave_target(out.target(),
                             VImage::option()->set("interpalette_maxerror", gif_palette_reuse_error));
        return out.take();
    case ImageFormat::tiff:
        // Lossless, whatever the source used: deflate after the horizontal
        // predictor (floating point for float samples).
        image.tiffsave_target(out.target(),
                              VImage::option()
                                  ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)
                                  ->set("predictor", vips_band_format_isfloat(image.format())
                                                         ? VIPS_FOREIGN_TIFF_PREDICTOR_FLOAT
                                                         : VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL));
        return out.take();
    // BMP has a codec of its own.
    case ImageFormat::bmp: return encode_bmp(image);
    }
    throw ImageError("No encoder for this format");
}

}  // namespace tobelin
