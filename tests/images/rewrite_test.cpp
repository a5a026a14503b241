/*
 * Rewrites small pictures through Writer and checks what lands in the output folder: size, format,
 * colour and metadata, and, where a source cannot be processed, the copy and its one console line.
 * Sources are encoded in memory or patched byte by byte, written to a TempDir, rewritten, and
 * loaded back for comparison. Many get a name whose extension differs from their content, so the
 * tests also show that content decides how a source is read. The helpers in the middle build PNG,
 * JPEG and BMP files with false headers or checksums, which feed the failure tests. Those tests
 * capture stdout around the rewrite and must end the capture before they judge the text.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "processing/images/loading/image_loading.h"
#include "processing/images/scaling/scale.h"
#include "tests/entry_writer.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;
using test::Writer;
using vips::VImage;

TEST(ScaledHeight, TruncatesTheDoubleProduct)
{
    // The exact answer is 452, but 565 times the double 0.8 falls just short of it and truncation
    // gives 451. Rounding, or multiplying by 800 before dividing by 1000, would give 452 and fail
    // here.
    EXPECT_EQ(scaled_height(1000, 565, 800), 451);
    EXPECT_EQ(scaled_height(3000, 2000, 1000), 666);
    EXPECT_EQ(scaled_height(640, 480, 1280), 960);
    // A height of 0.05 truncates to 0 and is not raised to 1. The wide.jpg case below relies on
    // this: a picture of 2000 by 1 at width 100 cannot be written and ends as a copy.
    EXPECT_EQ(scaled_height(2000, 1, 100), 0);
}

TEST(Rewrite, ScalesToExactlyTheTargetWidthAndTruncatedHeight)
{
    struct Case { int w, h, target, out_w, out_h; const char* suffix; };
    // The heights follow from truncation, not rounding: 333 by 500 at 1000 gives 1501.5 and must
    // come out as 1501, and 4000 by 3001 at 500 gives 375.125 and must come out as 375.
    const Case cases[] = {
        {1000, 565, 800, 800, 451, ".jpg"},   // 451.99999999999994
        {3000, 2000, 1000, 1000, 666, ".jpg"}, // shrink-on-load, then Lanczos
        {640, 480, 1280, 1280, 960, ".png"},   // enlargement
        {1920, 1080, 1920, 1920, 1080, ".webp"},
        {4000, 3001, 500, 500, 375, ".webp"},  // scaled WebP decode
        {333, 500, 1000, 1000, 1501, ".gif"},
    };
    TempDir dir;
    Writer write{dir.path().string()};
    for (const auto& c : cases) {
        // Content of each format, named to become a JPEG.
        std::string src = dir / ("src-" + std::string(c.suffix + 1) + ".jpg");
        test::write_file(src, test::encode_picture(test::make_picture(c.w, c.h), c.suffix));
        write(src, "out.jpg", ".jpg", c.target);
        VImage out = test::load_picture(dir / "out.jpg");
        EXPECT_EQ(out.width(), c.out_w) << c.w << "x" << c.h << " at " << c.target;
        EXPECT_EQ(out.height(), c.out_h) << c.w << "x" << c.h << " at " << c.target;
        EXPECT_EQ(test::loader_of(dir / "out.jpg"), "jpeg");
    }
}

// Resizes one flat grey and expects the same grey in every pixel, so a resampler that overshoots,
// or darkens the borders by mixing in pixels from outside the picture, is caught. The factor is
// deliberately uneven: 173 / 40 is 4.325, and 30 rows become 129.75, truncated to 129.
TEST(Rewrite, EnlargementKeepsFlatAreasFlat)
{
    TempDir dir;
    // Adding 200 to a black image yields floating-point pixels, so the cast back to 8 bits and the
    // sRGB tag are needed before the picture is encoded as an ordinary colour PNG.
    VImage grey = (VImage::black(40, 30, VImage::option()->set("bands", 3)) + 200)
                      .cast(VIPS_FORMAT_UCHAR)
                      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    test::write_file(dir / "g.png", test::encode_picture(grey, ".png"));
    Writer{dir.path().string()}(dir / "g.png", "big.png", ".png", 173);
    VImage out = test::load_picture(dir / "big.png");
    EXPECT_EQ(out.width(), 173);
    EXPECT_EQ(out.height(), 129);
    // The minimum and maximum run over all pixels and bands, so together they prove that no value
    // moved by even one step. PNG is lossless, which is what makes an exact comparison possible.
    EXPECT_EQ(out.min(), 200);
    EXPECT_EQ(out.max(), 200);
}

TEST(Rewrite, WritesTheFormatOfTheTargetExtension)
{
    struct Case { const char* src_suffix; const char* target_ext; bool webp; const char* loader; };
    // The loader column is what libvips must recognise in the output's bytes. With webp false the
    // source is named after the target extension, so the .gif to .webp row reads GIF content from
    // in-gif.webp; with webp true it keeps its own extension.
    const Case cases[] = {
        {".png", ".png", false, "png"},   {".jpg", ".png", false, "png"},
        {".png", ".bmp", false, "bmp"},   {".bmp", ".jpg", false, "jpeg"},
        {".png", ".tiff", false, "tiff"}, {".tiff", ".gif", false, "gif"},
        {".gif", ".webp", false, "webp"}, {".jpg", ".webp", true, "webp"},
        {".png", ".jpeg", false, "jpeg"}, {".bmp", ".webp", true, "webp"},
    };
    TempDir dir;
    Writer write{dir.path().string()};
    for (const auto& c : cases) {
        // Content of one format under a name that asks for another, unless
        // the WebP choice makes the target.
        std::string src = dir / ("in-" + std::string(c.src_suffix + 1) +
                                 (c.webp ? c.src_suffix : c.target_ext));
        test::write_file(src, test::encode_picture(test::make_picture(64, 48), c.src_suffix));
        std::string name = std::string("out") + c.target_ext;
        // A rewrite that falls back to copying prints a line, so an empty capture shows that the
        // picture was really encoded. The capture ends before the other checks.
        testing::internal::CaptureStdout();
        write(src, name, c.target_ext, 32, 80, c.webp);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.src_suffix << " to " << c.target_ext;
        EXPECT_EQ(test::loader_of(dir / name), c.loader) << c.src_suffix << " to " << c.target_ext;
        EXPECT_EQ(test::load_picture(dir / name).width(), 32);
    }
}

// Compares file sizes at quality 10 and 100. JPEG and WebP must grow with quality, while PNG must
// come out at the same size, since a quality setting that reached its encoder could change the
// result.
TEST(Rewrite, QualityReachesJpegAndWebpButNotOtherFormats)
{
    TempDir dir;
    Writer write{dir.path().string()};
    // Encoded once and shared, so that two sizes differ only through the quality and not through
    // the source.
    const std::string png = test::encode_picture(test::make_picture(300, 200), ".png");
    // Writes one output without resizing and returns its size in bytes. The quality is part of the
    // output's name, so q10.jpg and q100.jpg lie side by side and neither call measures the
    // other's file.
    auto size_at = [&](int quality, const char* ext, bool webp) {
        // The same PNG content, named for the output's format.
        const std::string src = dir / (std::string("p") + (webp ? ".png" : ext));
        test::write_file(src, png);
        std::string name = std::string("q") + std::to_string(quality) + ext;
        write(src, name, ext, std::nullopt, quality, webp);
        return std::filesystem::file_size(dir / name);
    };
    EXPECT_LT(size_at(10, ".jpg", false), size_at(100, ".jpg", false));
    EXPECT_LT(size_at(10, ".webp", true), size_at(100, ".webp", true));
    EXPECT_EQ(size_at(10, ".png", false), size_at(100, ".png", false));
    // Without a width the pixel size stays, yet a JPEG is encoded anew.
    test::write_file(dir / "j.jpg", test::encode_picture(test::make_picture(300, 200), ".jpg"));
    write(dir / "j.jpg", "j10.jpg", ".jpg", std::nullopt, 10);
    // Different bytes rule out a plain copy of the source, which would also have kept the width of
    // 300 checked next.
    EXPECT_NE(test::read_file(dir / "j10.jpg"), test::read_file(dir / "j.jpg"));
    EXPECT_EQ(test::load_picture(dir / "j10.jpg").width(), 300);
}

TEST(Rewrite, TransparencyBecomesWhiteInAJpegInEveryLayout)
{
    // Left half transparent, in 8-bit RGBA, 16-bit RGBA, grey with alpha
    // and 16-bit grey with alpha; content is PNG, the name says JPEG.
    struct Layout { const char* name; int bands; VipsBandFormat format; VipsInterpretation interpretation; double opaque; };
    // The opaque column is the full-scale value of each format, 255 or 65535, and both the colour
    // and the alpha are derived from it. The bands column counts colour bands only, without alpha.
    const Layout layouts[] = {
        {"rgba8", 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, 255},
        {"rgba16", 3, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16, 65535},
        {"grey8", 1, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W, 255},
        {"grey16", 1, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_GREY16, 65535},
    };
    TempDir dir;
    for (const Layout& l : layouts) {
        VImage xy = VImage::xyz(50, 40);
        // Multiplying a coordinate band by 0 gives a zero image of the right 50 by 40 size, to
        // which the grey is added: 51 in 8 bits, 13107 in 16 bits, the same share of full scale.
        VImage colour = (xy[1] * 0 + l.opaque / 5);  // a dark grey where opaque
        for (int b = 1; b < l.bands; ++b)
            colour = colour.bandjoin(xy[1] * 0 + l.opaque / 5);
        // A libvips comparison yields 0 or 255, not 0 or 1. Scaling by opaque / 255 turns 255 into
        // full opacity for the format: times 1 in 8 bits, times 257 in 16 bits, which gives 65535.
        VImage alpha = (xy[0] >= 25) * (l.opaque / 255);
        // The arithmetic above leaves floating-point pixels, so the cast comes first and the
        // interpretation is set on the result. Without the 16-bit tags, values up to 65535 would
        // not be known as full scale for grey or RGB.
        VImage image = colour.bandjoin(alpha).cast(l.format).copy(
            VImage::option()->set("interpretation", l.interpretation));
        const std::string src = dir / (std::string(l.name) + ".jpg");
        test::write_file(src, test::encode_picture(image, ".png"));
        // Runs without a width and with half the width, since flattening onto white has to hold
        // both with and without a resize.
        for (std::optional<int> width : {std::optional<int>(), std::optional<int>(25)}) {
            Writer{dir.path().string()}(src, "out.jpg", ".jpg", width);
            VImage out = test::load_picture(dir / "out.jpg");
            // The alpha band must be gone and the colour bands kept: a grey source gives a JPEG of
            // one band, an RGB source one of three.
            EXPECT_EQ(out.bands(), l.bands) << l.name;
            for (double v : out.getpoint(1, 1))
                EXPECT_GE(v, 250) << l.name << " transparent corner";
            // The opaque side was 51 on the 8-bit scale, so 60 leaves room for JPEG loss. A 16-bit
            // picture cut to its low or high end without proper scaling would miss one of the two
            // bounds.
            for (double v : out.getpoint(out.width() - 2, 1))
                EXPECT_LE(v, 60) << l.name << " opaque corner";
        }
    }
}

// A GIF stores indexes into a colour table, which JPEG cannot hold, so the indexes must be
// expanded to RGB. The source carries a .jpeg name, and the loader check shows that its GIF bytes
// were not just copied through.
TEST(Rewrite, PaletteGifBecomesThreeChannelJpeg)
{
    TempDir dir;
    test::write_file(dir / "anim.jpeg", test::encode_picture(test::make_picture(40, 30), ".gif"));
    Writer{dir.path().string()}(dir / "anim.jpeg", "out.jpeg", ".jpeg");
    EXPECT_EQ(test::loader_of(dir / "out.jpeg"), "jpeg");
    EXPECT_EQ(test::load_picture(dir / "out.jpeg").bands(), 3);
}

TEST(Rewrite, KeepsProfileAndOrientationAndDropsTheLocation)
{
    TempDir dir;
    // The transform attaches libvips's own sRGB profile to the picture.
    VImage picture = test::make_picture(200, 100)
                         .icc_transform("srgb", VImage::option()->set("input_profile", "srgb"))
                         .cast(VIPS_FORMAT_UCHAR)
                         .copy();
    size_t profile_length = 0;
    const void* profile_data = picture.get_blob(VIPS_META_ICC_NAME, &profile_length);
    // Copied into a string because the blob belongs to the image, while the comparison runs
    // against other images further down.
    const std::string profile(static_cast<const char*>(profile_data), profile_length);
    picture.set(VIPS_META_ORIENTATION, 6);
    picture.set("exif-ifd3-GPSLatitudeRef", "N");
    picture.set("exif-ifd3-GPSLatitude", "35/1 39/1 0/1");
    picture.set("exif-ifd0-Make", "Test Camera");
    test::write_file(dir / "geo.jpg", test::encode_picture(picture, ".jpg"));
    // The fixture is loaded back and checked first. If the encoder had left the GPS fields out,
    // the search for exif-ifd3 fields below would succeed without testing anything.
    VImage source = test::load_picture(dir / "geo.jpg");
    ASSERT_NE(source.get_typeof("exif-ifd3-GPSLatitudeRef"), 0u)
        << "the fixture must carry a GPS position";

    for (auto [name, ext, webp] : {std::tuple{"geo-out.jpg", ".jpg", false},
                                   std::tuple{"geo-out.webp", ".webp", true}}) {
        Writer{dir.path().string()}(dir / "geo.jpg", name, ext, 100, 90, webp);
        VImage out = test::load_picture(dir / name);
        // Orientation 6 asks a viewer to turn the picture by a quarter. The pixels stay as stored,
        // 200 by 100 becoming 100 by 50, and the tag is kept; turning the pixels and keeping the
        // tag would rotate the picture twice.
        EXPECT_EQ(out.width(), 100) << "the grid is not rotated";
        EXPECT_EQ(out.height(), 50);
        EXPECT_EQ(out.get_int(VIPS_META_ORIENTATION), 6) << name;
        ASSERT_NE(out.get_typeof(VIPS_META_ICC_NAME), 0) << name;
        size_t length = 0;
        const void* data = out.get_blob(VIPS_META_ICC_NAME, &length);
        EXPECT_EQ(std::string(static_cast<const char*>(data), length), profile) << name;
        gchar** fields = vips_image_get_fields(out.get_image());
        // The list ends with a null pointer and is ours to free with g_strfreev. A prefix search
        // over all fields also catches GPS tags that the fixture never set.
        for (gchar** f = fields; *f; ++f)
            EXPECT_FALSE(std::string_view(*f).starts_with("exif-ifd3-")) << name << ": " << *f;
        g_strfreev(fields);
    }
}

// A PNG that declares 100000 x 100000 pixels in a few bytes.
uint32_t png_crc(std::string_view data)
{
    // The CRC-32 that PNG uses, one bit at a time: it starts from all ones and is inverted at the
    // end. In the inner step, 0 - (crc & 1) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is applied without a branch.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Four bytes, highest first, as PNG stores its lengths, sizes and checksums: 13 becomes 00 00 00
// 0D.
std::string be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string png_declaring_gigapixels()
{
    // The explicit length of 5 keeps the zero bytes, which would otherwise end the literal. Two
    // sizes of 4 bytes and these 5 make the 13 declared below. The checksum covers the chunk's
    // type and data but not its length, and it has to be right so that the declared size is what
    // gets refused.
    std::string ihdr = "IHDR" + be32(100000) + be32(100000) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + ihdr + be32(png_crc(ihdr));
}

// A PNG whose chunks are whole but whose pixel data fails zlib's Adler-32
// check, which only the last rows reveal: the damage surfaces while the
// encoder is writing.
std::string png_with_bad_adler(const VImage& picture)
{
    std::string png = test::encode_picture(picture, ".png");
    // A chunk is length, type, data and CRC, so the 4 bytes before a type name are its length
    // field. Both positions therefore point at the start of a chunk.
    const size_t iend = png.rfind("IEND") - 4;
    const size_t last_idat = png.rfind("IDAT", iend) - 4;
    const size_t data_end = iend - 4;  // before the last IDAT's CRC
    // The last data byte belongs to the Adler-32 that ends the zlib stream. XOR with a nonzero
    // value always changes it, and the chunk's CRC is then computed anew so that only zlib's check
    // fails.
    png[data_end - 1] = static_cast<char>(png[data_end - 1] ^ 0x5A);
    const std::string chunk = png.substr(last_idat + 4, data_end - (last_idat + 4));
    return png.substr(0, data_end) + be32(png_crc(chunk)) + png.substr(iend);
}

// A whole JPEG whose header declares a larger picture than its data holds.
std::string jpeg_declaring(const VImage& picture, int width, int height)
{
    std::string bytes = test::encode_picture(picture, ".jpg");
    // Walks the segments from just after the two-byte start marker. The stored length counts its
    // own two bytes but not the marker, hence the step of 2 + length.
    for (size_t i = 2; i + 9 < bytes.size();) {
        const auto marker = static_cast<unsigned char>(bytes[i + 1]);
        const size_t length = (static_cast<unsigned char>(bytes[i + 2]) << 8) |
                              static_cast<unsigned char>(bytes[i + 3]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            // In a frame header the height comes before the width, after marker, length and one
            // precision byte. A height of 800 is stored as 03 20 and a width of 1280 as 05 00.
            bytes[i + 5] = static_cast<char>(height >> 8), bytes[i + 6] = static_cast<char>(height);
            bytes[i + 7] = static_cast<char>(width >> 8), bytes[i + 8] = static_cast<char>(width);
            return bytes;
        }
        i += 2 + length;
    }
    throw std::runtime_error("no frame header");
}

// A small BMP of ours with one 32-bit field of its header changed: the
// compression (at 30; 5 says a PNG is inside), the width (at 18).
std::string bmp_with(uint32_t value, size_t at)
{
    std::string bmp = test::encode_picture(test::make_picture(4, 4), ".bmp");
    // BMP fields are stored lowest byte first, so 100000 becomes A0 86 01 00.
    for (size_t i = 0; i < 4; ++i)
        bmp[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    if (at == 18)  // and the height, for a picture beyond the pixel limit
        for (size_t i = 0; i < 4; ++i)
            bmp[22 + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    return bmp;
}

// Feeds Writer sources or settings that must fail at various stages: unknown content, refused
// formats, too many pixels, a height of zero, data that ends early, a name that is all extension,
// and an excessive width. Each time it expects one line on stdout, an output equal to the source,
// and an untouched source.
TEST(FailedRewrite, ReportsOneLineAndCopiesTheSource)
{
    struct Case { const char* name; std::string content; const char* out; const char* ext;
                  std::optional<int> width; bool webp; };
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>";
    const Case cases[] = {
        {"notes.png", "just some text", "notes.png", ".png", std::nullopt, false},
        {"notes2.png", "just some text", "notes2.webp", ".webp", std::nullopt, true},
        {"vector.jpg", svg, "vector.jpg", ".jpg", 5, false},
        {"doc.gif", "%!PS-Adobe-3.0\n1 1 moveto\n", "doc.gif", ".gif", std::nullopt, false},
        {"huge.png", png_declaring_gigapixels(), "huge.png", ".png", 100, false},
        {"wide.jpg", test::encode_picture(test::make_picture(2000, 1), ".jpg"), "wide.jpg", ".jpg", 100, false},
        {"trunc.jpg", test::encode_picture(test::make_picture(400, 300), ".jpg").substr(0, 900),
         "trunc.jpg", ".jpg", 200, false},
        {"damaged.jpg", jpeg_declaring(test::make_picture(320, 200), 1280, 800), "damaged.jpg", ".jpg", std::nullopt, false},
        {"damaged2.jpg", jpeg_declaring(test::make_picture(320, 200), 1280, 800), "damaged2.webp", ".webp", 100, true},
        {".png", test::encode_picture(test::make_picture(20, 10), ".png"), ".png", "", std::nullopt, false},
        {"big-width.png", test::encode_picture(test::make_picture(20, 10), ".png"), "big-width.png", ".png", 2000000, false},
        {"inner-png.bmp", bmp_with(5, 30), "inner-png.bmp", ".bmp", std::nullopt, false},
        {"huge.bmp", bmp_with(100000, 18), "huge.webp", ".webp", 100, true},
    };
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "out");
    Writer write{dir / "out"};
    for (const auto& c : cases) {
        std::string src = dir / c.name;
        test::write_file(src, c.content);
        // The times are set before the state is taken, so `before` describes the file exactly as
        // Writer receives it and serves for both comparisons below.
        test::set_old_times(src);
        test::FileState before = test::file_state(src);
        testing::internal::CaptureStdout();
        write(src, c.out, c.ext, c.width, 90, c.webp);
        std::string console = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(console.starts_with("画像処理エラー: ")) << c.name << ": " << console;
        EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
        // Longer than the prefix and a newline together, so the line has to carry a message and
        // not just announce an error.
        EXPECT_GT(console.size(), std::string("画像処理エラー: \n").size()) << c.name;
        // Outputs go to a separate folder because most cases use the source's own name; the source
        // can then be compared as well as the copy. For notes2.webp this means that text content
        // sits under a WebP name.
        EXPECT_EQ(test::file_state(dir / (std::string("out/") + c.out)), before) << c.name;
        EXPECT_EQ(test::file_state(src), before) << c.name;
    }
}

// Damage found late must be reported by its cause. The three targets use different encoders, yet
// each line has to carry the decoder's message and not that of the encoder that was running when
// the read failed.
TEST(FailedRewrite, ALineNamesTheDamageThatWritingRevealed)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "out");
    Writer write{dir / "out"};
    const std::string src = dir / "source.png";
    test::write_file(src, png_with_bad_adler(test::make_picture(300, 200)));
    for (const char* ext : {".png", ".tiff", ".jpg"}) {
        const std::string copy = dir / (std::string("damaged") + ext);
        // The bytes stay PNG while the name takes the target's extension, so the same damage meets
        // each of the three encoders.
        std::filesystem::copy_file(src, copy);
        testing::internal::CaptureStdout();
        write(copy, std::string("out") + ext, ext);
        const std::string console = testing::internal::GetCapturedStdout();
        // libpng's words: a read fault, not the encoder's "unable to write".
        EXPECT_NE(console.find("read error"), std::string::npos) << console;
        EXPECT_NE(console.find("incorrect data check"), std::string::npos) << console;
        EXPECT_EQ(console.find("write"), std::string::npos) << console;
    }
}

// The text cannot be decoded, and the fallback copy has no folder to go to, so there is nothing
// left to deliver and the exception must reach the caller.
TEST(FailedRewrite, AFailingFallbackCopyPropagates)
{
    TempDir dir;
    test::write_file(dir / "a.png", "not an image");
    testing::internal::CaptureStdout();
    EXPECT_THROW(Writer{dir / "no-such-folder"}(dir / "a.png", "a.png", ".png"), std::exception);
    // Called for its effect: it ends the capture and gives stdout back. The text is not checked.
    testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace tobelin
