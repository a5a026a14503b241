// BMP, read and written by the program itself, the same on every platform:
// no image library in reach reads it without bringing a second glib or
// libjpeg into the process. The reader takes the common variants and
// refuses everything else by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tobelin {

// Eight-bit RGB or RGBA pixels, row after row from the top.
struct BmpPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int bands = 3;
    std::vector<uint8_t> pixels;
};

// Reads the BMP that `bytes` hold: 1-, 4- and 8-bit palettes, RLE4 and RLE8,
// 16- and 32-bit bit fields, 24-bit, 32-bit with alpha; rows bottom-up or
// top-down; the OS/2 and Windows headers. Throws ImageError for anything
// else, and before allocating when the picture would exceed `max_pixels`
// or `max_bytes` once decoded.
BmpPicture read_bmp(std::string_view bytes, uint64_t max_pixels, uint64_t max_bytes);

// What read_bmp would give, from the header alone (its first
// kBmpHeaderBytes at most): width, height and bands, with no pixels.
inline constexpr size_t kBmpHeaderBytes = 14 + 124 + 16;
BmpPicture read_bmp_size(std::string_view header_bytes);

// Writes 24-bit BMP for 3 bands, 32-bit with alpha (bit fields, a version 4
// header) for 4. `pixels` as in BmpPicture.
std::string write_bmp(uint32_t width, uint32_t height, int bands, const uint8_t* pixels);

}  // namespace tobelin
