#include "processing/images/encoding/jpeg_encoder.h"

#include <exception>
#include <vector>

#include "processing/images/base/image_limits.h"
#include "processing/images/encoding/jpeg_markers.h"
#include "processing/images/encoding/jpegli_compressor.h"

namespace tobelin {
namespace {

using vips::VImage;

constexpr int kDefaultQuality = 75;

// The samples that a JPEG stores, as libvips's own encoder makes them:
// 8-bit grey, sRGB, or CMYK.
VImage jpeg_layout(VImage image)
{
    const bool cmyk = image.interpretation() == VIPS_INTERPRETATION_CMYK && image.bands() >= 4;
    if (cmyk) {
        image = image.extract_band(0, VImage::option()->set("n", 4));
        if (image.format() == VIPS_FORMAT_USHORT)
            image = image.cast(VIPS_FORMAT_UCHAR, VImage::option()->set("shift", true));
    } else if (image.bands() <= 2) {
        image = image.extract_band(0).colourspace(VIPS_INTERPRETATION_B_W);
    } else {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        if (image.bands() > 3)
            image = image.extract_band(0, VImage::option()->set("n", 3));
    }
    if (image.format() != VIPS_FORMAT_UCHAR)
        image = image.cast(VIPS_FORMAT_UCHAR);
    return image;
}

// At quality 100 the standard tables keep every coefficient to its unit;
// jpegli's quantiser, though, still rounds the smallest coefficients of a
// YCbCr picture to zero, and loses more of the look than libjpeg does
// there. So the colour is converted here, as JFIF defines it, and jpegli
// takes the samples as they are: decoders read three components with the
// ids 1, 2 and 3 as YCbCr.
constexpr int kExactQuality = 100;

VImage jfif_ycbcr(const VImage& rgb)
{
    const VImage matrix = VImage::new_matrixv(3, 3,                     //
                                              0.299, 0.587, 0.114,        //
                                              -0.168736, -0.331264, 0.5,  //
                                              0.5, -0.418688, -0.081312);
    return (rgb.recomb(matrix) + std::vector<double>{0, 128, 128}).rint().cast(VIPS_FORMAT_UCHAR);
}

// From this quality up the colour keeps its full resolution, as libjpeg's
// users (libvips, ImageMagick) keep it: thin saturated lines that half
// the colour smears stay as sharp as the rest.
constexpr int kFullColourQuality = 90;

JpegSettings settings_for(const VImage& image, std::optional<int> quality)
{
    JpegSettings settings;
    settings.width = image.width();
    settings.height = image.height();
    settings.components = image.bands();
    settings.quality = quality.value_or(kDefaultQuality);
    settings.subsample_chroma = settings.quality < kFullColourQuality;
    // Progressive scans and tables made for the picture both need all its
    // coefficients first: a picture too large to hold them streams,
    // sequential, with the standard tables.
    const bool held = static_cast<uint64_t>(image.width()) * static_cast<uint64_t>(image.height()) <=
                      kOptimisedJpegPixels;
    settings.progressive_level = held ? 2 : 0;
    settings.optimise_coding = held;
    settings.adaptive_quantisation = false;
    settings.standard_tables = settings.quality >= kExactQuality;
    settings.ycbcr_given = settings.standard_tables && settings.components == 3;
    return settings;
}

struct RowSink {
    JpegliCompressor& compressor;
    std::vector<unsigned char*> rows;
    std::exception_ptr failure;
};

// libvips computes the picture strip by strip on its threads and hands the
// strips over here in order, on one thread.
int write_strip(VipsRegion* region, VipsRect* area, void* user)
{
    auto& sink = *static_cast<RowSink*>(user);
    try {
        sink.rows.resize(static_cast<size_t>(area->height));
        for (int y = 0; y < area->height; ++y)
            sink.rows[static_cast<size_t>(y)] =
                reinterpret_cast<unsigned char*>(VIPS_REGION_ADDR(region, area->left, area->top + y));
        sink.compressor.write_rows(sink.rows.data(), area->height);
    } catch (...) {
        // Taken up again once libvips has stopped.
        sink.failure = std::current_exception();
        return -1;
    }
    return 0;
}

}  // namespace

EncodedBytes encode_jpeg(VImage image, std::optional<int> quality)
{
    image = jpeg_layout(image);
    const std::vector<JpegMarker> markers = jpeg_markers(image);
    // Adobe's convention, which libvips's decoder follows where the Adobe
    // marker is: CMYK is stored inverted.
    if (image.bands() == 4)
        image = image.invert();
    const JpegSettings settings = settings_for(image, quality);
    if (settings.ycbcr_given)
        image = jfif_ycbcr(image);
    JpegliCompressor compressor(settings);
    for (const JpegMarker& marker : markers)
        compressor.write_marker(marker.code, marker.payload);
    RowSink sink{compressor, {}, {}};
    if (vips_sink_disc(image.get_image(), write_strip, &sink) != 0) {
        if (sink.failure)
            std::rethrow_exception(sink.failure);
        throw vips::VError();
    }
    return compressor.finish();
}

}  // namespace tobelin
