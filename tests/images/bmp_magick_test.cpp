// The BMP reader against ImageMagick's, on files that ImageMagick writes in
// each of its BMP variants; and ImageMagick's reading of what we write.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "processing/images/formats/bmp_format.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

constexpr uint64_t kNoLimit = UINT64_MAX;

// ImageMagick's decode of a file, as 8-bit RGBA.
std::vector<uint8_t> magick_rgba(const std::string& path)
{
    const std::string raw = test::output_of("convert '" + path + "' -depth 8 rgba:-");
    return {raw.begin(), raw.end()};
}

std::vector<uint8_t> as_rgba(const BmpPicture& picture)
{
    if (picture.bands == 4)
        return picture.pixels;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < picture.pixels.size(); i += 3)
        out.insert(out.end(), {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], 255});
    return out;
}

uint16_t u16_at(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

TEST(BmpMagick, ReadsEveryVariantThatImageMagickWritesAsItDoes)
{
    test::TempDir dir;
    // A picture with many colours and a gradient of alpha, 37 wide so that
    // every row needs padding.
    const std::string source = dir / "source.png";
    test::output_of("convert -size 37x23 -seed 7 plasma: \\( -size 37x23 gradient: \\) -alpha off "
                    "-compose copy_opacity -composite '" + source + "'");
    // ImageMagick 6.9 reads a bit field of 4 bits, and an alpha of 1 bit,
    // as its value shifted to the top of the byte (white is 240, opaque is
    // 128); ours repeats the bits so that the largest value is 255. Such a
    // channel is compared through that relation.
    struct Case {
        const char* name;
        const char* options;
        int header_size, bit_count, compression;
        std::array<int, 4> magick_shifted_bits = {0, 0, 0, 0};
    };
    const Case cases[] = {
        {"OS/2 1.x header, 24-bit", "-alpha off BMP2:", 12, 24, 0},
        {"OS/2 1.x header, 8-bit palette", "-alpha off -colors 200 -type Palette BMP2:", 12, 8, 0},
        {"24-bit", "-alpha off BMP3:", 40, 24, 0},
        {"8-bit palette", "-alpha off -colors 200 -type Palette -compress None BMP3:", 40, 8, 0},
        {"4-bit palette", "-alpha off -colors 16 -type Palette -compress None BMP3:", 40, 4, 0},
        {"1-bit palette", "-alpha off -monochrome BMP3:", 40, 1, 0},
        {"RLE8", "-alpha off -colors 200 -type Palette -compress RLE BMP3:", 40, 8, 1},
        {"32-bit with alpha", "BMP:", 124, 32, 3},
        {"bit fields 5-6-5", "-alpha off -define bmp:subtype=RGB565 BMP:", 124, 16, 3},
        {"bit fields 5-5-5", "-alpha off -define bmp:subtype=RGB555 BMP:", 124, 16, 3},
        {"bit fields 1-5-5-5", "-define bmp:subtype=ARGB1555 BMP:", 124, 16, 3, {0, 0, 0, 1}},
        {"bit fields 4-4-4-4", "-define bmp:subtype=ARGB4444 BMP:", 124, 16, 3, {4, 4, 4, 4}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir / ("v" + std::to_string(n++) + ".bmp");
        test::output_of("convert '" + source + "' " + c.options + "'" + path + "'");
        const std::string bytes = test::read_file(path);
        // The case is the variant it names.
        ASSERT_EQ(u16_at(bytes, 14), c.header_size) << c.name;
        ASSERT_EQ(u16_at(bytes, c.header_size == 12 ? 24 : 28), c.bit_count) << c.name;
        if (c.header_size > 12) {
            ASSERT_EQ(u16_at(bytes, 30), c.compression) << c.name;
        }
        BmpPicture picture;
        try {
            picture = read_bmp(bytes, kNoLimit, kNoLimit);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
            continue;
        }
        EXPECT_EQ(picture.width, 37u) << c.name;
        EXPECT_EQ(picture.height, 23u) << c.name;
        std::vector<uint8_t> expected = magick_rgba(path);
        for (size_t i = 0; i < expected.size(); ++i)
            if (const int bits = c.magick_shifted_bits[i % 4]) {
                const int value = expected[i] >> (8 - bits);
                expected[i] = static_cast<uint8_t>(value * 255 / ((1 << bits) - 1));
            }
        EXPECT_EQ(as_rgba(picture), expected) << c.name;
    }
}

TEST(BmpMagick, ImageMagickReadsWhatWeWrite)
{
    test::TempDir dir;
    for (int bands : {3, 4}) {
        const uint32_t width = 37, height = 23;
        std::vector<uint8_t> pixels(width * height * static_cast<uint32_t>(bands));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 53 + i / 7);
        const std::string path = dir / ("w" + std::to_string(bands) + ".bmp");
        test::write_file(path, write_bmp(width, height, bands, pixels.data()));
        EXPECT_EQ(as_rgba({width, height, bands, pixels}), magick_rgba(path)) << bands << " bands";
    }
}

}  // namespace
}  // namespace tobelin
