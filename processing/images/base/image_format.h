// The six image formats that the program reads and writes, and what sets
// them apart. Every place that treats formats differently reads this table.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tobelin {

enum class ImageFormat { jpeg, png, webp, tiff, gif, bmp };

struct ImageFormatTraits {
    ImageFormat format;
    std::array<std::string_view, 2> extensions;  // lower case; the second may be empty
    // The encoder gets the quality also when an image keeps its own format
    // (JPEG); WebP gets it only through the WebP choice.
    bool quality_when_kept;
    bool holds_frames;         // an animation stays one (GIF, WebP)
    bool shrinks_on_load;      // the decoder reduces while decoding (JPEG, WebP)
    int whole_decode_bytes;    // per pixel, for decoders that hold the whole picture; 0 streams
    int whole_encode_bytes;    // per pixel, for encoders that hold the whole picture; 0 streams
};

// Measured on libvips 8.18 (bench/job_memory.sh). WebP decodes whole frames
// as RGBA; GIF onto a canvas and a frame of RGBA, and one more when every
// frame is asked for; BMP is read whole, then decoded whole into up to four
// 8-bit channels a pixel. libwebp keeps its ARGB picture, its YUV planes and
// its per-block state; libimagequant a float RGBA copy beside the frame, the
// frame before and the palette indices; our BMP writer the picture in
// memory, as its rows go bottom up.
inline constexpr std::array<ImageFormatTraits, 6> kImageFormats = {{
    {ImageFormat::jpeg, {".jpg", ".jpeg"}, true, false, true, 0, 0},
    {ImageFormat::png, {".png", ""}, false, false, false, 0, 0},
    {ImageFormat::webp, {".webp", ""}, false, true, true, 4, 16},
    {ImageFormat::tiff, {".tiff", ""}, false, false, false, 0, 0},
    {ImageFormat::gif, {".gif", ""}, false, true, false, 12, 25},
    {ImageFormat::bmp, {".bmp", ""}, false, false, false, 8, 4},
}};

constexpr const ImageFormatTraits& traits_of(ImageFormat format)
{
    return kImageFormats[static_cast<size_t>(format)];
}

static_assert([] {
    for (size_t i = 0; i < kImageFormats.size(); ++i)
        if (static_cast<size_t>(kImageFormats[i].format) != i)
            return false;
    return true;
}(), "the table is indexed by the format");

// The format that a lower-case extension (".jpg") names, if any.
constexpr std::optional<ImageFormat> format_of_extension(std::string_view extension)
{
    for (const ImageFormatTraits& traits : kImageFormats)
        for (std::string_view known : traits.extensions)
            if (!known.empty() && known == extension)
                return traits.format;
    return std::nullopt;
}

}  // namespace tobelin
