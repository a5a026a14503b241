/*
 * Checks the BMP reader and writer on bitmaps put together in memory, without touching the disk. A
 * builder lays out file header, info header, masks, palette and pixels from named fields, so a
 * case states just what differs from a 24-bit file with a 40-byte header. Accepted variants are
 * compared byte for byte with the expected pixels, top row first; refused ones must throw an
 * ImageError whose text names the reason. The remaining tests probe the pixel and memory limits at
 * their edges and read back what the writer produced.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "processing/image_library.h"
#include "processing/images/formats/bmp_format.h"

namespace tobelin {
namespace {

// Passed for both the pixel and the memory limit, so that a case can fail for its own fault alone.
constexpr uint64_t kNoLimit = UINT64_MAX;

// A BMP put together field by field, so that each variant and each fault
// is exactly what the case says.
struct Bmp {
    // Decides the layout of everything up to the pixels: field widths, where the masks go and the
    // size of a palette entry.
    uint32_t header_size = 40;
    int32_t width = 0;
    int32_t height = 0;  // negative: rows from the top
    uint16_t planes = 1;
    uint16_t bit_count = 24;
    uint32_t compression = 0;
    // Zero means the full palette for the bit count, so the 1-bit and 4-bit cases that leave it at
    // zero list all 2 or 16 entries. The 12-byte header has no place for it.
    uint32_t colours_used = 0;
    std::vector<uint32_t> masks = {};    // in the header from 52 bytes on, else after it
    std::vector<uint32_t> palette = {};  // 0xRRGGBB
    std::string pixels = {};             // as the file holds them
    // A value of zero or more is written as it stands, even where it contradicts the layout; the
    // refusal cases rely on that.
    int64_t pixel_offset = -1;       // -1: right after the palette

    // Low byte first, as BMP stores its numbers: 0x1234 becomes 34 12. Bits above the sixteenth
    // are dropped.
    static void u16(std::string& out, uint32_t v)
    {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8 & 0xFF));
    }
    // Low half first, so 2835 (0x0B13) becomes 13 0B 00 00.
    static void u32(std::string& out, uint32_t v)
    {
        u16(out, v & 0xFFFF);
        u16(out, v >> 16);
    }

    std::string bytes() const
    {
        // Collects info header, masks and palette first, because the file header in front of them
        // needs their total length for the pixel offset.
        std::string header;
        u32(header, header_size);
        // The OS/2 1.x header holds 16-bit sizes and ends after the bit count: 4 + 2 + 2 + 2 + 2 =
        // 12 bytes.
        if (header_size == 12) {
            u16(header, static_cast<uint32_t>(width));
            u16(header, static_cast<uint32_t>(height));
            u16(header, planes);
            u16(header, bit_count);
        } else {
            // The cast keeps the bits of a negative number, so a height of -2 is stored as FE FF
            // FF FF.
            u32(header, static_cast<uint32_t>(width));
            u32(header, static_cast<uint32_t>(height));
            u16(header, planes);
            u16(header, bit_count);
            // A 16-byte header is already full here: 4 + 4 + 4 + 2 + 2.
            if (header_size > 16) {
                u32(header, compression);
                u32(header, static_cast<uint32_t>(pixels.size()));
                u32(header, 2835);
                u32(header, 2835);
                u32(header, colours_used);
                u32(header, 0);
            }
            // 40 bytes are written by now, so red, green and blue masks land at 40 to 51 and alpha
            // at 52 to 55. Masks a case doesn't give are written as zero.
            if (header_size >= 52)
                for (size_t i = 0; i < (header_size >= 56 ? 4u : 3u); ++i)
                    u32(header, i < masks.size() ? masks[i] : 0);
            // Fills the longer headers up with zeros to the size they declare.
            header.resize(header_size, '\0');
            // Must come after the resize, which would cut the masks off again at 40 bytes.
            if (header_size == 40)
                for (uint32_t mask : masks)
                    u32(header, mask);
        }
        // Entries are stored blue, green, red, with a fourth zero byte except after the 12-byte
        // header. 0xFF0000 becomes 00 00 FF 00.
        for (uint32_t colour : palette) {
            header.push_back(static_cast<char>(colour & 0xFF));
            header.push_back(static_cast<char>(colour >> 8 & 0xFF));
            header.push_back(static_cast<char>(colour >> 16 & 0xFF));
            if (header_size != 12)
                header.push_back('\0');
        }
        std::string out = "BM";
        // header already contains masks and palette here. With a 40-byte header and two colours
        // the pixels begin at 14 + 40 + 8 = 62.
        const uint32_t offset = pixel_offset >= 0 ? static_cast<uint32_t>(pixel_offset)
                                                  : static_cast<uint32_t>(14 + header.size());
        u32(out, static_cast<uint32_t>(14 + header.size() + pixels.size()));
        u32(out, 0);
        u32(out, offset);
        out += header;
        // An offset beyond the palette is reached by padding with zeros. One that points into the
        // palette shortens nothing, as the larger size wins: the pixels stay where they were and
        // only the field is wrong.
        out.resize(std::max<size_t>(out.size(), offset), '\0');
        return out + pixels;
    }
};

// Takes ints so that values above 127 can be listed without a narrowing error where char is
// signed.
std::string bytes_of(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// Pixels top row first, as RGB(A) bytes.
std::vector<uint8_t> rgb(std::initializer_list<uint32_t> colours, int bands = 3)
{
    std::vector<uint8_t> out;
    for (uint32_t c : colours) {
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
        // The top byte of each colour is the alpha, written last: 0x04030201 gives 3, 2, 1, 4.
        if (bands == 4)
            out.push_back(static_cast<uint8_t>(c >> 24));
    }
    return out;
}

// Overwrites four bytes, low byte first, without changing the length; at + 3 must lie inside the
// string. At 10, after "BM", the file size and the reserved field, it changes the pixel offset
// alone. Setting pixel_offset to 4000 instead would pad the file up to there, and the offset would
// be valid.
std::string patched(std::string bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

TEST(BmpFormat, ReadsEachVariantItTakes)
{
    // pixels holds width * height * bands bytes, without row padding and with the top row first,
    // whatever order the file uses.
    struct Case {
        const char* name;
        Bmp bmp;
        uint32_t width, height;
        int bands;
        std::vector<uint8_t> pixels;
    };
    // Fields narrower than eight bits are stretched to 0 to 255 and rounded. In the 5-6-5 case
    // 0x8410 gives 16 * 255 / 31 = 131.6, so 132, and 32 * 255 / 63 = 129.5, so 130; the four-bit
    // alpha 5 gives 5 * 255 / 15 = 85. In the RLE4 case the run (3, 0x12) alternates 1 2 1, and
    // the absolute run of five colours takes three bytes plus one to end on a word. The RLE8
    // padding case codes four pixels for a width of two, and the last two are dropped.
    const Case cases[] = {
        // 3x2, bottom row first in the file; rows padded to four bytes.
        {"24-bit, rows from the bottom",
         {.width = 3, .height = 2, .pixels = bytes_of({0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,  // R G B
                                                        255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0})},  // W K R
         3, 2, 3, rgb({W, K, R, R, G, B})},
        {"24-bit, rows from the top",
         {.width = 3, .height = -2, .pixels = bytes_of({0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
                                                         255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0})},
         3, 2, 3, rgb({R, G, B, W, K, R})},
        {"OS/2 1.x header, 8-bit palette of three-byte entries",
         {.header_size = 12, .width = 2, .height = 1, .bit_count = 8, .palette = {R, G, B},
          .pixels = bytes_of({2, 0, 0, 0})},
         2, 1, 3, rgb({B, R})},
        {"OS/2 2.x header of 64 bytes, 1-bit",
         {.header_size = 64, .width = 10, .height = 1, .bit_count = 1, .palette = {K, W},
          .pixels = bytes_of({0b10100000, 0b01000000, 0, 0})},
         10, 1, 3, rgb({W, K, W, K, K, K, K, K, K, W})},
        {"OS/2 2.x header of 16 bytes, 4-bit",
         {.header_size = 16, .width = 3, .height = 1, .bit_count = 4,
          .palette = {K, R, G, B, W, K, K, K, K, K, K, K, K, K, K, K}, .pixels = bytes_of({0x14, 0x30, 0, 0})},
         3, 1, 3, rgb({R, W, B})},
        {"8-bit with fewer colours than it could have",
         {.width = 1, .height = 2, .bit_count = 8, .colours_used = 2, .palette = {G, B},
          .pixels = bytes_of({1, 0, 0, 0, 0, 0, 0, 0})},
         1, 2, 3, rgb({G, B})},
        {"RLE8 rows compressed with their padding, which is dropped",
         {.width = 2, .height = 1, .bit_count = 8, .compression = 1, .colours_used = 2, .palette = {R, G},
          .pixels = bytes_of({3, 1, 1, 0, 0, 1})},
         2, 1, 3, rgb({G, G})},
        {"RLE8: a run, an absolute run, a row's end, a skip and the end",
         {.width = 4, .height = 3, .bit_count = 8, .compression = 1, .colours_used = 4, .palette = {K, R, G, B},
          .pixels = bytes_of({2, 1, 0, 0,             // bottom row: R R, then row ends (rest stays K)
                              0, 3, 3, 2, 1, 0,       // middle: B G R, padded
                              1, 3, 0, 0,             // middle's last pixel B, row ends
                              0, 2, 2, 0, 1, 2,       // top: skip two, then G
                              0, 1})},
         4, 3, 3, rgb({K, K, G, K, B, G, R, B, R, R, K, K})},
        {"RLE4: a run of two colours and an absolute run padded to a word",
         {.width = 8, .height = 1, .bit_count = 4, .compression = 2,
          .palette = {K, R, G, B, W, K, K, K, K, K, K, K, K, K, K, K},
          .pixels = bytes_of({3, 0x12, 0, 5, 0x34, 0x12, 0x30, 0, 0, 1})},
         8, 1, 3, rgb({R, G, R, B, W, R, G, B})},
        {"16-bit, five bits a colour without masks",
         {.width = 2, .height = 1, .bit_count = 16, .pixels = bytes_of({0x00, 0x7C, 0x1F, 0x00})},
         2, 1, 3, rgb({R, B})},
        {"16-bit bit fields 5-6-5 after a 40-byte header",
         {.width = 2, .height = 1, .bit_count = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
          .pixels = bytes_of({0xE0, 0x07, 0x10, 0x84})},  // G; then 10000 100000 10000
         2, 1, 3, std::vector<uint8_t>{0, 255, 0, 132, 130, 132}},
        {"32-bit with alpha, version 4 header",
         {.header_size = 108, .width = 2, .height = 1, .bit_count = 32, .compression = 3,
          .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, .pixels = bytes_of({1, 2, 3, 4, 5, 6, 7, 8})},
         2, 1, 4, std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}},
        {"32-bit without bit fields: the fourth byte is no alpha",
         {.header_size = 124, .width = 1, .height = 1, .bit_count = 32, .masks = {0, 0, 0, 0xFF000000},
          .pixels = bytes_of({1, 2, 3, 4})},
         1, 1, 3, std::vector<uint8_t>{3, 2, 1}},
        {"32-bit alpha bit fields after a 40-byte header, alpha of 4 bits",
         {.width = 1, .height = 1, .bit_count = 32, .compression = 6,
          .masks = {0xFF0000, 0xFF00, 0xFF, 0x0F000000}, .pixels = bytes_of({1, 2, 3, 0x05})},
         1, 1, 4, std::vector<uint8_t>{3, 2, 1, 85}},
    };
    for (const Case& c : cases) {
        BmpPicture picture;
        // Catching here names the refused variant and lets the others still run.
        try {
            picture = read_bmp(c.bmp.bytes(), kNoLimit, kNoLimit);
        } catch (const ImageError& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
            continue;
        }
        EXPECT_EQ(picture.width, c.width) << c.name;
        // The height read back is positive even for a file whose rows run from the top, so -2 is
        // expected as 2.
        EXPECT_EQ(picture.height, c.height) << c.name;
        EXPECT_EQ(picture.bands, c.bands) << c.name;
        EXPECT_EQ(picture.pixels, c.pixels) << c.name;
    }
}

TEST(BmpFormat, RefusesEverythingElseByName)
{
    // Two rows of two colour numbers, each padded to four bytes. The cases below start from this
    // picture and break it in one respect, adjusting other fields only where the fault needs it.
    const Bmp good{.width = 2, .height = 2, .bit_count = 8, .colours_used = 2, .palette = {R, G},
                   .pixels = bytes_of({0, 1, 0, 0, 1, 0, 0, 0})};
    // If the base itself were refused, the cases below could throw for a reason that isn't theirs,
    // so the test stops here.
    ASSERT_NO_THROW(read_bmp(good.bytes(), kNoLimit, kNoLimit));
    // Works on a copy, so no change leaks from one case into the next.
    auto with = [&](auto change) {
        Bmp bmp = good;
        change(bmp);
        return bmp.bytes();
    };
    // reason is a part of the expected message, enough to tell one refusal from another.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The cuts are counted from the layout: 14 + 40 + 6 leaves six of the palette's eight bytes,
    // and 14 + 40 + 4 points at its second entry. Dropping the file's last byte removes mere
    // padding, yet the row counts as cut short. Five RLE8 pixels in a row of two are refused,
    // though the four of a padded row are accepted above. 0x0FE0 shares bit 11 with 0xF800, and
    // 0xF100 has zeros between its set bits. Compression 3 means bit fields elsewhere, but Huffman
    // under the 64-byte OS/2 header.
    const Case cases[] = {
        {"no signature", "BA" + good.bytes().substr(2), "not a Windows or OS/2 bitmap"},
        {"cut inside the header", good.bytes().substr(0, 30), "header is cut short"},
        {"unknown header", with([](Bmp& b) { b.header_size = 48; }), "no known version"},
        {"a JPEG inside", with([](Bmp& b) { b.compression = 4; }), "holds a JPEG or PNG"},
        {"a PNG inside", with([](Bmp& b) { b.compression = 5; }), "holds a JPEG or PNG"},
        {"unknown compression", with([](Bmp& b) { b.compression = 11; }), "compression 11"},
        {"RLE8 of 4 bits", with([](Bmp& b) { b.compression = 1; b.bit_count = 4; }), "RLE8 with 4 bits"},
        {"two planes", with([](Bmp& b) { b.planes = 2; }), "2 planes"},
        {"no width", with([](Bmp& b) { b.width = 0; }), "width of 0"},
        {"negative width", with([](Bmp& b) { b.width = -2; }), "width of -2"},
        {"no height", with([](Bmp& b) { b.height = 0; }), "height of 0"},
        {"7 bits a pixel", with([](Bmp& b) { b.bit_count = 7; }), "7 bits a pixel"},
        {"palette larger than the bits allow", with([](Bmp& b) { b.bit_count = 1; b.colours_used = 3; }),
         "palette of 3 colours"},
        {"palette cut short", good.bytes().substr(0, 14 + 40 + 6), "palette is cut short"},
        {"pixels inside the palette", with([](Bmp& b) { b.pixel_offset = 14 + 40 + 4; }), "pixels begin at"},
        {"pixels beyond the file", patched(good.bytes(), 10, 4000), "pixels begin at"},
        {"rows cut short", good.bytes().substr(0, good.bytes().size() - 1), "pixels are cut short"},
        {"a colour beyond the palette", with([](Bmp& b) { b.pixels[1] = 2; }), "colour 2 of a palette of 2"},
        {"RLE rows from the top",
         with([](Bmp& b) { b.compression = 1; b.height = -2; b.pixels = bytes_of({0, 1}); }),
         "cannot run from the top"},
        {"RLE run past the row's end",
         with([](Bmp& b) { b.compression = 1; b.pixels = bytes_of({5, 0, 0, 1}); }), "beyond the picture"},
        {"RLE past the last row",
         with([](Bmp& b) { b.compression = 1; b.pixels = bytes_of({0, 0, 0, 0, 1, 0, 0, 1}); }),
         "beyond the picture"},
        {"RLE skip past the picture",
         with([](Bmp& b) { b.compression = 1; b.pixels = bytes_of({0, 2, 5, 0, 0, 1}); }), "skip beyond"},
        {"RLE cut short", with([](Bmp& b) { b.compression = 1; b.pixels = bytes_of({0, 4, 1, 1}); }),
         "compressed pixels are cut short"},
        {"overlapping bit fields",
         with([](Bmp& b) { b.bit_count = 16; b.compression = 3; b.palette = {}; b.masks = {0xF800, 0x0FE0, 0x1F}; }),
         "overlap"},
        {"bit field with a gap",
         with([](Bmp& b) { b.bit_count = 16; b.compression = 3; b.palette = {}; b.masks = {0xF100, 0x07E0, 0x1F}; }),
         "not contiguous"},
        {"bit field beyond 16 bits",
         with([](Bmp& b) { b.bit_count = 16; b.compression = 3; b.palette = {}; b.masks = {0xF0000, 0x07E0, 0x1F}; }),
         "beyond the pixel's bits"},
        {"a colour without bits",
         with([](Bmp& b) { b.bit_count = 32; b.compression = 3; b.palette = {}; b.masks = {0xFF0000, 0, 0xFF}; }),
         "without bits"},
        {"OS/2 Huffman", with([](Bmp& b) { b.header_size = 64; b.bit_count = 1; b.compression = 3; }),
         "OS/2 Huffman"},
    };
    for (const Case& c : cases) {
        try {
            read_bmp(c.bytes, kNoLimit, kNoLimit);
            // Reached only when nothing was thrown, which means that the faulty file was accepted.
            ADD_FAILURE() << c.name << ": read";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
            EXPECT_TRUE(std::string(e.what()).starts_with("BMP: ")) << e.what();
        }
    }
}

TEST(BmpFormat, SizesAreCheckedBeforeAnythingIsAllocated)
{
    // A few bytes of RLE may declare any size: the limits stop it, not the
    // allocation.
    const Bmp huge{.width = 2000000000, .height = 2000000000, .bit_count = 8, .compression = 1,
                   .palette = {R}, .pixels = bytes_of({0, 1})};
    // The product, 4 * 10^18 pixels, fits in 64 bits but not in 32, so a count kept in 32 bits
    // would wrap and could slip under the limit.
    EXPECT_THROW(read_bmp(huge.bytes(), 300'000'000, kNoLimit), ImageError);
    // The pixel data is just the RLE end marker, which is valid for any size, so the limits alone
    // decide about this picture.
    const Bmp big{.width = 1000, .height = 1000, .bit_count = 8, .compression = 1, .colours_used = 1, .palette = {R},
                  .pixels = bytes_of({0, 1})};
    // Both limits are inclusive: 1000 * 1000 pixels in three bands take exactly 3,000,000 bytes.
    EXPECT_NO_THROW(read_bmp(big.bytes(), 1'000'000, 3'000'000));
    try {
        // One byte less than the picture needs. The pixel limit is still met, so the message must
        // be the one about memory.
        read_bmp(big.bytes(), 1'000'000, 2'999'999);
        ADD_FAILURE() << "read beyond the memory allowed";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("more memory than is allowed"), std::string::npos) << e.what();
    }
    // Uncompressed rows must all be in the file.
    const Bmp tall{.width = 1, .height = 100000, .pixels = bytes_of({1, 2, 3, 0})};
    // A row of one 24-bit pixel takes four bytes with padding, so 400,000 are needed and four are
    // there. It is refused although no limit is set.
    EXPECT_THROW(read_bmp(tall.bytes(), kNoLimit, kNoLimit), ImageError);
}

TEST(BmpFormat, WritesWhatItReadsBack)
{
    // Widths 1 to 5 cover every row padding of 24-bit rows.
    for (int bands : {3, 4}) {
        // Three-band rows of 3, 6, 9, 12 and 15 bytes need 1, 2, 3, 0 and 1 bytes of padding.
        // Four-band rows need none.
        for (uint32_t width = 1; width <= 5; ++width) {
            const uint32_t height = 3;
            std::vector<uint8_t> pixels(width * height * static_cast<uint32_t>(bands));
            // The step is odd, so the values repeat only after 256 bytes. The largest buffer here
            // has 5 * 3 * 4 = 60, all different, and a swapped channel, row or pixel can't go
            // unnoticed.
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<uint8_t>(i * 37 + 11);
            const std::string file = write_bmp(width, height, bands, pixels.data());
            EXPECT_EQ(file.substr(0, 2), "BM");
            // Byte 28 is the low byte of the bit count, 14 bytes into the info header that follows
            // the 14-byte file header.
            EXPECT_EQ(static_cast<uint8_t>(file[28]), bands == 4 ? 32 : 24);
            const BmpPicture back = read_bmp(file, kNoLimit, kNoLimit);
            EXPECT_EQ(back.width, width);
            EXPECT_EQ(back.height, height);
            // Four bands come back only if the file declares an alpha mask: the reader takes the
            // fourth byte of plain 32-bit pixels for no alpha, as the variants above show.
            EXPECT_EQ(back.bands, bands);
            EXPECT_EQ(back.pixels, pixels) << bands << " bands, width " << width;
        }
    }
    const uint8_t one[3] = {1, 2, 3};
    // Just three and four bands can be written. The array is longer than the two bytes such a
    // pixel would take, so the band count is the only thing wrong.
    EXPECT_THROW(write_bmp(1, 1, 2, one), ImageError);
}

}  // namespace
}  // namespace tobelin
