#include "processing/images/jpeg_encoder.h"

#include <exception>
#include <vector>

#include "processing/images/image_limits.h"
#include "processing/images/jpeg_markers.h"
#include "processing/images/jpegli_compressor.h"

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

JpegSettings settings_for(const VImage& image, std::optional<int> quality)
{
    JpegSettings settings;
    settings.width = image.width();
    settings.height = image.height();
    settings.components = image.bands();
    settings.quality = quality.value_or(kDefaultQuality);
    settings.subsample_chroma = settings.quality < 100;
    // Progressive scans and tables made for the picture both need all its
    // coefficients first: a picture too large to hold them streams,
    // sequential, with the standard tables.
    const bool held = static_cast<uint64_t>(image.width()) * static_cast<uint64_t>(image.height()) <=
                      kOptimisedJpegPixels;
    settings.progressive_level = held ? 2 : 0;
    settings.optimise_coding = held;
    settings.adaptive_quantisation = false;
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
    JpegliCompressor compressor(settings_for(image, quality));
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
