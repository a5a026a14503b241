// Damaged pictures are copied unchanged with one line that names their
// damage; whole pictures, also those whose decoders only warn about their
// metadata, are rewritten. Each damaged file is made here from a whole one.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "processing/entry_plan.h"
#include "processing/file_writer.h"
#include "processing/files/path_text.h"
#include "processing/images/loading/image_loading.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;
using vips::VImage;

// A gradient with grain, so that every codec has data to spoil: the same
// grain each time.
VImage photo(int width, int height)
{
    // The one-band grain is joined to itself twice, so all three channels get the same noise. The
    // sum is no longer 8-bit; the cast clips it back to 0..255, and the sRGB tag tells the savers
    // how to read the three bands.
    const VImage grain = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 12.0)->set("seed", 7));
    return (test::make_picture(width, height) + grain.bandjoin(grain).bandjoin(grain))
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The suffix picks the libvips saver and may carry its options in brackets, as in
// ".tiff[compression=lzw]". libvips allocates the buffer and the caller owns it, so it is copied
// into the string before g_free; a failed save throws instead.
std::string encoded(const VImage& image, const std::string& suffix_with_options)
{
    void* data = nullptr;
    size_t size = 0;
    VImage(image).write_to_buffer(suffix_with_options.c_str(), &data, &size);
    std::string bytes(static_cast<const char*>(data), size);
    g_free(data);
    return bytes;
}

// Four frames of 160x120 that differ, as one animation.
std::string animation(const std::string& suffix)
{
    const VImage frame = photo(160, 120);
    VImage all = frame;
    // Frames 2 and 4 are flipped left to right, frame 3 top to bottom, so each differs from the
    // one before it. Joined downwards they make one picture of 160x480.
    for (int i = 1; i < 4; ++i)
        all = all.join(frame.flip(i % 2 ? VIPS_DIRECTION_HORIZONTAL : VIPS_DIRECTION_VERTICAL),
                       VIPS_DIRECTION_VERTICAL);
    // The page height is what makes this an animation: the saver divides the 480 rows by 120 into
    // four frames. Without it one tall still picture would be written.
    all.set(VIPS_META_PAGE_HEIGHT, 120);
    return encoded(all, suffix);
}

// Keeps the leading part of the file, its length rounded down: 1001 bytes at 0.6 leave 600. `kept`
// must not exceed 1, or resize would pad with NULs.
std::string cut(std::string bytes, double kept)
{
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * kept));
    return bytes;
}

// `length` bytes at `where` (a fraction of the file) replaced by a fixed
// scramble.
std::string overwritten(std::string bytes, double where, size_t length)
{
    // A linear congruential generator with a fixed start, so each run spoils a file alike.
    // Unsigned overflow wraps by definition, and the byte is taken from bits 16 to 23 because the
    // lowest bits of such a generator repeat quickly.
    uint32_t state = 12345;
    const size_t at = static_cast<size_t>(static_cast<double>(bytes.size()) * where);
    // The bound stops at the end of the file, so the length never changes and the bytes before
    // `where`, headers included, stay whole.
    for (size_t i = at; i < std::min(bytes.size(), at + length); ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 16);
    }
    return bytes;
}

// Low byte first: 0x1234 becomes 34 12. Bits above the sixteenth are dropped.
std::string le16(uint32_t v)
{
    return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}
std::string le32(uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// An uncompressed RGB TIFF whose directory comes first, before its strips
// of 16 rows; `date` (4 bytes) as a DateTime without its closing NUL when
// given, which libtiff only warns about.
std::string tiff_directory_first(const VImage& picture, const std::string& date = "")
{
    const uint32_t width = static_cast<uint32_t>(picture.width());
    const uint32_t height = static_cast<uint32_t>(picture.height());
    size_t size = 0;
    // The buffer belongs to the caller, as in encoded(). The layout below takes it to be three
    // bands of 8 bits, rows packed without padding.
    void* raw = VImage(picture).write_to_memory(&size);
    const std::string pixels(static_cast<const char*>(raw), size);
    g_free(raw);
    // Strips are rounded up: 240 rows give (240 + 15) / 16 = 15 strips, and a width of 320 gives
    // rows of 960 bytes.
    const uint32_t rows = 16, strips = (height + rows - 1) / rows, row_bytes = width * 3;
    struct Entry { uint16_t tag, type; uint32_t count, value; };
    // Each entry is tag, type (3 is a 16-bit value, 4 a 32-bit one), count and value. The zeros at
    // 258, 273 and 279 stand in for offsets that depend on the number of entries, known only after
    // the date is added or not.
    std::vector<Entry> entries = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 3, 0},
                                  {259, 3, 1, 1},     {262, 3, 1, 2},      {273, 4, strips, 0},
                                  {277, 3, 1, 3},     {278, 4, 1, rows},   {279, 4, strips, 0},
                                  {284, 3, 1, 1}};
    // Four characters fit in the entry's own value field, so they are packed there, first
    // character lowest: "2026" becomes 0x36323032.
    if (!date.empty())
        entries.insert(entries.begin() + 5,
                       {306, 2, 4, static_cast<uint32_t>(uint8_t(date[0]) | uint8_t(date[1]) << 8 |
                                                         uint8_t(date[2]) << 16 | uint32_t(uint8_t(date[3])) << 24)});
    // The header takes 8 bytes, the entry count 2, each entry 12 and the offset of the next
    // directory 4. With 10 entries and 15 strips: bits_at 134, offsets_at 140, counts_at 200,
    // data_at 260. The appends below must follow this same order.
    const uint32_t bits_at = 8 + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    const uint32_t offsets_at = bits_at + 6, counts_at = offsets_at + 4 * strips, data_at = counts_at + 4 * strips;
    // The explicit length 4 keeps the NUL, at which the literal would otherwise end. The 8 is the
    // directory's offset, right after the header.
    std::string tiff = std::string("II*\0", 4) + le32(8) + le16(static_cast<uint32_t>(entries.size()));
    // Works on a copy of each entry and puts in the offsets now known. The strip arrays are
    // reached by offset, which holds for pictures of more than 16 rows: a single 32-bit value
    // would be read from the field itself.
    for (Entry e : entries) {
        if (e.tag == 258) e.value = bits_at;
        if (e.tag == 273) e.value = offsets_at;
        if (e.tag == 279) e.value = counts_at;
        tiff += le16(e.tag) + le16(e.type) + le32(e.count) +
                (e.type == 3 && e.count == 1 ? le16(e.value) + le16(0) : le32(e.value));
    }
    tiff += le32(0) + le16(8) + le16(8) + le16(8);
    for (uint32_t s = 0; s < strips; ++s)
        tiff += le32(data_at + s * rows * row_bytes);
    // The last strip may be shorter: 100 rows make 7 strips, the last of 100 - 96 = 4 rows.
    for (uint32_t s = 0; s < strips; ++s)
        tiff += le32(std::min(rows, height - s * rows) * row_bytes);
    // With the pixels last, a cut leaves the directory readable. For 320x240 the file has 230660
    // bytes; 0.55 of it keeps 126863, which ends within row 131, counted from 0.
    return tiff + pixels;
}

// The CRC-32 that PNG uses, bit by bit with the reflected polynomial: it starts from all ones and
// is inverted at the end.
uint32_t png_crc(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

std::string be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A chunk put right after the PNG's header chunk.
std::string png_with_chunk(const std::string& png, const std::string& type, const std::string& data,
                           bool good_crc)
{
    // The CRC covers the type and data, not the length. The first 33 bytes are the signature (8)
    // and the header chunk (4 + 4 + 13 + 4); flipping one bit of the CRC is enough to make it
    // wrong.
    const uint32_t crc = png_crc(type + data);
    return png.substr(0, 33) + be32(static_cast<uint32_t>(data.size())) + type + data +
           be32(good_crc ? crc : crc ^ 1) + png.substr(33);
}

// An ICC profile chunk's data: its name, compression 0, and an empty
// profile compressed with zlib, which libpng finds too short.
constexpr std::string_view kEmptyProfile("x\0\0\x78\x9C\x03\x00\x00\x00\x00\x01", 11);

// A JPEG with an EXIF block that holds no EXIF, right after its start.
std::string jpeg_with_broken_exif(const std::string& jpeg)
{
    const std::string block = std::string("Exif\0\0", 6) + std::string(64, '\x5A');
    // The segment's length counts its own two bytes: 6 + 64 + 2 = 72, written high byte first. The
    // filler stands where the byte order mark "II" or "MM" belongs.
    const uint32_t length = static_cast<uint32_t>(block.size() + 2);
    return jpeg.substr(0, 2) + "\xFF\xE1" + char(length >> 8) + char(length & 0xFF) + block + jpeg.substr(2);
}

// The VP8 start code of an animation's third frame spoiled.
std::string webp_third_frame_spoiled(std::string webp)
{
    // The trailing space in "VP8 " keeps the search from matching the "VP8X" header chunk.
    // Starting one past the last match moves on to the next frame.
    size_t at = 0;
    for (int frame = 0; frame < 3; ++frame)
        at = webp.find("VP8 ", at + 1);
    const size_t code = webp.find("\x9D\x01\x2A", at);
    if (at == std::string::npos || code == std::string::npos)
        throw std::runtime_error("no third frame");
    // Overwritten in place, so the container's chunk sizes still hold and the damage shows only
    // when the third frame is decoded.
    webp[code] = webp[code + 1] = webp[code + 2] = '\0';
    return webp;
}

// Made once libvips has started, and kept to the end.
const VImage& base()
{
    // copy_memory computes the pixels once, for every case to share. The object is never deleted,
    // so no destructor runs at exit after libvips may have shut down.
    static const VImage* const picture = new VImage(photo(320, 240).copy_memory());
    return *picture;
}

struct Case {
    const char* name;  // its extension names its format
    // A function rather than the bytes, because kCases is built before main, when libvips may not
    // be started; it is called only inside the running test.
    std::function<std::string()> make;
    bool damaged;
    const char* words = "";  // what its line must hold
};

// GoogleTest finds this by argument type and prints the name in its messages instead of the
// struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedPictures : public ::testing::TestWithParam<Case> {};

// Through the writer, as a run writes it, scaled and not, kept and as WebP.
TEST_P(DamagedPictures, AreCopiedWithTheirLineAndWholeOnesRewritten)
{
    const Case& c = GetParam();
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "out");
    const std::string src = dir / c.name;
    const std::string bytes = c.make();
    test::write_file(src, bytes);
    for (bool webp : {false, true}) {
        for (std::optional<int> width : {std::optional<int>(), std::optional<int>(100)}) {
            const EntryPlan plan = plan_entry(src, {width, 90, webp});
            const std::string out = dir / ("out/o" + plan.target_ext);
            // Captures only what process_entry prints. The capture is ended before the checks, so
            // their own messages reach the console.
            testing::internal::CaptureStdout();
            process_entry(plan, destination_path(dir / "out", "o" + plan.target_ext));
            const std::string console = testing::internal::GetCapturedStdout();
            const std::string label = std::string(c.name) + (webp ? " as WebP" : "") + (width ? " at 100" : "");
            if (c.damaged) {
                // Compared inside EXPECT_TRUE so that a failure does not print two whole binary
                // files.
                EXPECT_TRUE(test::read_file(out) == bytes) << label << " was not copied";
                EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << label << ": " << console;
                EXPECT_TRUE(console.starts_with("画像処理エラー: ")) << label << ": " << console;
                EXPECT_NE(console.find(c.words), std::string::npos) << label << ": " << console;
                // When the decoder fails, the encoder may fail after it; the line must blame the
                // source and not the writing.
                EXPECT_EQ(console.find("write"), std::string::npos) << label << ": " << console;
            } else {
                // A rewrite may give the very bytes of its source (a PNG
                // that libvips wrote): the line tells a copy apart.
                EXPECT_EQ(console, "") << label;
                EXPECT_EQ(test::load_picture(out).width(), width.value_or(ImageFile(src).open_header().width()))
                    << label;
            }
        }
    }
}


// Files marked false have faults that cost no pixels: a missing end marker, broken metadata, bytes
// after the trailer. In the GIF animations the four frames are of similar size, so 0.6 falls in
// the third and 0.8 in the fourth, which the expected words name.
const Case kCases[] = {
    {"whole.jpg", [] { return encoded(base(), ".jpg"); }, false},
    {"cut.jpg", [] { return cut(encoded(base(), ".jpg"), 0.6); }, true, "JPEG: "},
    {"overwritten.jpg", [] { return overwritten(encoded(base(), ".jpg"), 0.5, 2048); }, true, "JPEG: Corrupt JPEG data"},
    {"without-end-marker.jpg", [] { const std::string j = encoded(base(), ".jpg"); return j.substr(0, j.size() - 2); }, false},
    {"broken-exif.jpg", [] { return jpeg_with_broken_exif(encoded(base(), ".jpg")); }, false},

    {"whole.png", [] { return encoded(base(), ".png"); }, false},
    {"cut.png", [] { return cut(encoded(base(), ".png"), 0.6); }, true, "PNG: "},
    {"overwritten.png", [] { return overwritten(encoded(base(), ".png"), 0.5, 2048); }, true, "PNG: "},
    {"bad-text-crc.png", [] { return png_with_chunk(encoded(base(), ".png"), "tEXt", std::string("Comment\0hi", 10), false); }, false},
    {"short-profile.png", [] { return png_with_chunk(encoded(base(), ".png"), "iCCP", std::string(kEmptyProfile), true); }, false},

    {"whole.webp", [] { return encoded(base(), ".webp"); }, false},
    {"cut.webp", [] { return cut(encoded(base(), ".webp"), 0.6); }, true, "WebP: "},
    {"animation.webp", [] { return animation(".webp"); }, false},
    {"third-frame-spoiled.webp", [] { return webp_third_frame_spoiled(animation(".webp")); }, true, "WebP: "},

    {"whole.tiff", [] { return tiff_directory_first(base()); }, false},
    {"directory-first-cut.tiff", [] { return cut(tiff_directory_first(base()), 0.55); }, true, "TIFF: Read error at scanline"},
    {"lzw-overwritten.tiff", [] { return overwritten(encoded(base(), ".tiff[compression=lzw]"), 0.5, 2048); }, true, "TIFF: "},
    {"deflate-tiles-overwritten.tiff", [] { return overwritten(encoded(base(), ".tiff[compression=deflate,tile,tile-width=64,tile-height=64]"), 0.5, 2048); }, true, "TIFF: "},
    {"date-without-nul.tiff", [] { return tiff_directory_first(base(), "2026"); }, false},

    {"whole.gif", [] { return encoded(base(), ".gif"); }, false},
    {"cut.gif", [] { return cut(encoded(base(), ".gif"), 0.6); }, true, "GIF: "},
    {"overwritten.gif", [] { return overwritten(encoded(base(), ".gif"), 0.5, 2048); }, true, "GIF: "},
    {"animation.gif", [] { return animation(".gif"); }, false},
    {"third-frame-spoiled.gif", [] { return overwritten(animation(".gif"), 0.6, 512); }, true, "GIF: "},
    {"cut-in-a-later-frame.gif", [] { return cut(animation(".gif"), 0.8); }, true, "GIF: the data stop short in frame 4"},
    {"frame-of-no-size.gif", [] { return test::handmade_gif(8, 8, 0, {{0, 0, 8, 8, 0, 10}, {0, 0, 0, 0, 1, 10}}); }, true, "GIF: frame 2 has no size (0x0)"},
    {"without-trailer.gif", [] { const std::string g = animation(".gif"); return g.substr(0, g.size() - 1); }, false},
    {"bytes-after-trailer.gif", [] { return animation(".gif") + "padding"; }, false},

    {"whole.bmp", [] { return test::encode_picture(base(), ".bmp"); }, false},
    {"cut.bmp", [] { return cut(test::encode_picture(base(), ".bmp"), 0.6); }, true, "BMP"},
};

// Test names are made from the file names, so these must stay distinct after test_name_of:
// GoogleTest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(EachFormat, DamagedPictures, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return test::test_name_of(info.param.name); });

}  // namespace
}  // namespace tobelin
