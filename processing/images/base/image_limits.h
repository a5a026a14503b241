// What an image job may take: the limits that the loader, the BMP codec
// and the memory budget all keep.
#pragma once

#include <cstdint>

namespace tobelin {

// The largest decoded or scaled image that is attempted, in pixels: a few
// bytes may declare gigapixels, and a 300 MP panorama is already rare.
inline constexpr uint64_t kMaxImagePixels = 300'000'000;

// The memory that image jobs may hold at once, 3 GiB: an 8-bit photo at the
// pixel limit fits in it alone, even as a progressive JPEG, whose decoder
// keeps all its coefficients (300 MP x 3 bands x 2 bytes), with its output
// waiting to be written (300 MP x 3).
inline constexpr uint64_t kImageMemoryBudget = uint64_t{3} << 30;

// A JPEG of up to this many pixels is progressive, with Huffman tables
// made for it, for which jpegli holds every DCT coefficient of the picture
// and the symbols it codes them with (kHeldJpegSampleBytes a sample); a
// larger one streams, sequential, with the standard tables.
inline constexpr uint64_t kOptimisedJpegPixels = 16'777'216;
inline constexpr uint64_t kHeldJpegSampleBytes = 6;

// A PNG with alpha up to this many bytes of pixels is held whole and
// encoded twice, with and without row filters, to keep the lighter.
inline constexpr uint64_t kTriedPngBytes = uint64_t{16} << 20;

// Whether a PNG of `bands` bands (grey or colour, with alpha when even
// or four) and `pixel_bytes` bytes of pixels is encoded both ways.
inline bool png_tried_both_ways(int bands, uint64_t pixel_bytes)
{
    return (bands == 2 || bands == 4) && pixel_bytes <= kTriedPngBytes;
}

}  // namespace tobelin
