/*
 * Checks the JPEG encoder by taking its output apart byte by byte and by decoding it again, mostly
 * against what libvips writes for the same picture. Small parsers split a file into marker
 * segments, from which the tests read metadata blocks, sampling factors and quantisation tables;
 * pixel closeness is judged by PSNR. Some tests call the encoder directly, while those on kept
 * metadata and on failure go through a whole file-to-file rewrite in a temporary folder. One test
 * drives the compressor by hand to get reference tables, and the last edits a hand-built EXIF
 * block without encoding anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "processing/entry_plan.h"
#include "processing/file_writer.h"
#include "processing/images/base/image_limits.h"
#include "processing/images/encoding/iptc_credits.h"
#include "processing/images/encoding/jpeg_encoder.h"
#include "processing/images/encoding/jpeg_markers.h"
#include "processing/images/encoding/jpegli_compressor.h"
#include "processing/output_names.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;
using vips::VImage;

// The code is the marker's second byte, after 0xFF; the payload leaves out the marker and the two
// length bytes, so offsets into it start at the segment's first data byte.
struct Segment {
    int code;
    std::string payload;
};

// The marker segments of a JPEG up to its first scan.
std::vector<Segment> segments_of(const std::string& jpeg)
{
    std::vector<Segment> segments;
    // Starts at 2 to step over the start-of-image marker, which has no length. Four bytes must
    // remain, since marker and length are read before the payload.
    for (size_t at = 2; at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF;) {
        const int code = static_cast<unsigned char>(jpeg[at + 1]);
        const size_t length = static_cast<size_t>(static_cast<unsigned char>(jpeg[at + 2]) << 8 |
                                                  static_cast<unsigned char>(jpeg[at + 3]));
        // The stored length counts its own two bytes but not the marker: a length of 16 means 14
        // bytes of payload, and the next marker lies 18 bytes on from this one.
        segments.push_back({code, jpeg.substr(at + 4, length - 2)});
        // Compressed data follows the scan header with no length of its own, so walking on by
        // lengths would end here anyway or misread it.
        if (code == 0xDA)
            break;
        at += 2 + length;
    }
    return segments;
}

// Keeps the APP0 to APP15 segments in file order, which the tests compare by index. The payloads
// can be moved out because the list from segments_of is a temporary.
std::vector<Segment> app_segments(const std::string& jpeg)
{
    std::vector<Segment> apps;
    for (Segment& s : segments_of(jpeg))
        if (s.code >= 0xE0 && s.code <= 0xEF)
            apps.push_back(std::move(s));
    return apps;
}

// The frame header: its marker (0xC0 baseline, 0xC2 progressive, ...) and
// each component's sampling factors, horizontal times 16 plus vertical.
struct Frame {
    int code = 0;
    std::vector<int> sampling;
};

Frame frame_of(const std::string& jpeg)
{
    for (const Segment& s : segments_of(jpeg))
        if (s.code >= 0xC0 && s.code <= 0xC3) {
            Frame frame{s.code, {}};
            // The payload begins with one byte of sample precision and two each of height and
            // width, so the component count is at 5. Three bytes per component follow: its id, its
            // sampling factors, its table number. The factors of component 1 are thus at 6 + 3 + 1
            // = 10.
            const int components = static_cast<unsigned char>(s.payload[5]);
            for (int c = 0; c < components; ++c)
                frame.sampling.push_back(static_cast<unsigned char>(s.payload[6 + 3 * c + 1]));
            return frame;
        }
    // Without a frame header the code stays 0 and the sampling empty, which match none of the
    // values the tests expect.
    return {};
}

std::string encoded(const VImage& image, int quality)
{
    return encode_jpeg(image, quality).joined();
}

// The reference encoder: libvips's own JPEG writer at the same quality number. The buffer it
// allocates belongs to the caller, so it is copied and then freed with g_free.
std::string libvips_jpeg(const VImage& image, int quality)
{
    void* data = nullptr;
    size_t size = 0;
    image.write_to_buffer(".jpg", &data, &size, VImage::option()->set("Q", quality));
    std::string out(static_cast<const char*>(data), size);
    g_free(data);
    return out;
}

double psnr(const VImage& a, const VImage& b)
{
    const double mse = ((a.cast(VIPS_FORMAT_FLOAT) - b.cast(VIPS_FORMAT_FLOAT)).pow(2)).avg();
    // The floor on the error keeps identical pictures from dividing by zero; they come out at
    // about 148 dB. A mean squared error of 1 gives about 48 dB.
    return 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-10));
}

// A photograph's metadata as a camera and an editor leave them: a colour
// profile, EXIF with the camera, the orientation and a position, IPTC
// with the author among the rest.
VImage with_metadata(VImage picture)
{
    // The transform from sRGB to sRGB is there to attach a profile, not to change colours. The
    // copy gives the picture a header of its own before the fields below are set on it.
    picture = picture.icc_transform("srgb", VImage::option()->set("input_profile", "srgb"))
                  .cast(VIPS_FORMAT_UCHAR)
                  .copy();
    picture.set(VIPS_META_ORIENTATION, 6);
    picture.set("exif-ifd0-Make", "Test Camera");
    picture.set("exif-ifd3-GPSLatitudeRef", "N");
    // An IPTC entry is 0x1C, a record number, a dataset number and a two-byte length: here record
    // 2, dataset 80, 11 bytes. The count of 5 keeps the zero byte in the string, and the text is
    // added separately because its leading A would be read as another digit of the hex escape.
    const std::string by_line = std::string("\x1C\x02\x50\x00\x0B", 5) + "Aiko Tanaka";
    const std::string city = std::string("\x1C\x02\x5A\x00\x07", 5) + "Sapporo";
    const std::string iptc = photoshop_iptc_block(by_line + city);
    vips_image_set_blob_copy(picture.get_image(), VIPS_META_IPTC_NAME, iptc.data(), iptc.size());
    return picture;
}

TEST(JpegOutput, CarriesTheKeptMetadataInTheMarkersLibvipsWrites)
{
    TempDir dir;
    // Through libvips's encoder once, so that the EXIF block is a file's.
    test::write_file(dir / "photo.jpg", libvips_jpeg(with_metadata(test::make_picture(400, 300)), 95));
    // Halves the width from 400 to 200, so the height goes from 300 to 150; the EXIF sizes checked
    // below must follow.
    test::write_like_a_run(dir / "photo.jpg", dir.path().string(), "out.jpg", 200);
    const std::string out = test::read_file(dir / "out.jpg");

    const std::vector<Segment> apps = app_segments(out);
    ASSERT_EQ(apps.size(), 3u) << "EXIF, IPTC and ICC, and no JFIF beside EXIF, as libvips writes";
    EXPECT_EQ(apps[0].code, 0xE1);
    // The lengths are given explicitly because these signatures contain zero bytes, at which a
    // plain literal would end.
    EXPECT_TRUE(apps[0].payload.starts_with(std::string("Exif\0\0", 6)));
    EXPECT_EQ(apps[1].code, 0xED);
    EXPECT_TRUE(apps[1].payload.starts_with(std::string("Photoshop 3.0\0", 14)));
    EXPECT_EQ(apps[2].code, 0xE2);
    EXPECT_TRUE(apps[2].payload.starts_with(std::string("ICC_PROFILE\0", 12)));
    EXPECT_EQ(frame_of(out).code, 0xC2) << "progressive: jpegli's, which libvips's settings never give";

    const VImage decoded = test::load_picture(dir / "out.jpg");
    EXPECT_EQ(decoded.width(), 200);
    EXPECT_EQ(decoded.get_int(VIPS_META_ORIENTATION), 6);
    // libvips appends a description of the value and its type to an EXIF string, so only the
    // beginning is compared.
    EXPECT_EQ(std::string(decoded.get_string("exif-ifd0-Make")).substr(0, 11), "Test Camera");
    EXPECT_EQ(decoded.get_typeof("exif-ifd3-GPSLatitudeRef"), 0u) << "the position is dropped";
    EXPECT_EQ(std::string(decoded.get_string("exif-ifd2-PixelXDimension")).substr(0, 3), "200")
        << "the EXIF block gives the output's size";
    EXPECT_EQ(std::string(decoded.get_string("exif-ifd2-PixelYDimension")).substr(0, 3), "150");
    size_t length = 0;
    const void* iptc = decoded.get_blob(VIPS_META_IPTC_NAME, &length);
    const std::string credits = iptc_credits(std::string(static_cast<const char*>(iptc), length));
    EXPECT_NE(credits.find("Aiko Tanaka"), std::string::npos);
    EXPECT_EQ(credits.find("Sapporo"), std::string::npos);
}

TEST(JpegOutput, TheMarkersAreLibvipsOwnButForTheSize)
{
    // What libvips's encoder writes for the same picture, marker for
    // marker: the headers decoders read the colours and metadata from.
    struct Case { const char* what; VImage image; };
    VImage plain = test::make_picture(120, 80);
    VImage grey = plain.colourspace(VIPS_INTERPRETATION_B_W);
    // Takes the RGB values as they are for three inks and repeats the red band as the fourth. The
    // colours mean nothing here, as only the markers are compared.
    VImage cmyk = plain.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_MULTIBAND))
                      .bandjoin(plain[0])
                      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
    VImage metadata = with_metadata(plain);
    // The picture is 120 wide, so this field agrees with the size that belongs in the block.
    metadata.set("exif-ifd2-PixelXDimension", "120");
    const Case cases[] = {{"plain sRGB", plain}, {"grey", grey}, {"CMYK", cmyk}, {"metadata", metadata}};
    for (const Case& c : cases) {
        const std::vector<Segment> ours = app_segments(encoded(c.image, 80));
        const std::vector<Segment> theirs = app_segments(libvips_jpeg(c.image, 80));
        // Must stop the test on a mismatch, since the loop below indexes both lists by the length
        // of ours.
        ASSERT_EQ(ours.size(), theirs.size()) << c.what;
        ASSERT_FALSE(ours.empty()) << c.what << ": JFIF or Adobe, at least";
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].code, theirs[i].code) << c.what;
            EXPECT_EQ(ours[i].payload, theirs[i].payload) << c.what << ", marker " << i;
        }
    }
}

TEST(JpegOutput, EachLayoutDecodesAsLibvipsOwnEncoderWritesIt)
{
    // The same colours in every decoder: grey stays one channel, 16 bits
    // become 8, CMYK keeps Adobe's inverted convention. Linear float
    // scRGB is the one layout that libvips's encoder writes darker, its
    // linear values taken for sRGB's: here it shows as its source.
    struct Case { const char* what; VImage image; int bands; bool as_libvips = true; };
    const VImage rgb = test::make_picture(160, 96);
    const VImage grey = rgb.colourspace(VIPS_INTERPRETATION_B_W);
    const Case cases[] = {
        {"sRGB", rgb, 3},
        {"16-bit RGB", rgb.colourspace(VIPS_INTERPRETATION_RGB16), 3},
        {"float scRGB", rgb.colourspace(VIPS_INTERPRETATION_scRGB), 3, false},
        {"grey", grey, 1},
        {"16-bit grey", grey.colourspace(VIPS_INTERPRETATION_GREY16), 1},
        {"CMYK", rgb.bandjoin(grey).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK)), 4},
    };
    for (const Case& c : cases) {
        const std::string ours = encoded(c.image, 90);
        // For scRGB the reference is made from the sRGB source instead of the float picture.
        const std::string theirs = libvips_jpeg(c.as_libvips ? c.image : rgb, 90);
        const VImage a = VImage::new_from_buffer(ours.data(), ours.size(), "");
        const VImage b = VImage::new_from_buffer(theirs.data(), theirs.size(), "");
        EXPECT_EQ(a.bands(), c.bands) << c.what;
        EXPECT_EQ(frame_of(ours).sampling.size(), static_cast<size_t>(c.bands)) << c.what;
        EXPECT_EQ(a.interpretation(), b.interpretation()) << c.what;
        // 36 dB is a mean squared error of about 16, or some 4 levels out of 255.
        EXPECT_GT(psnr(a, b), 36.0) << c.what;
    }
}

TEST(JpegOutput, ColourIsAtFullResolutionFromQualityNinetyUp)
{
    const VImage picture = test::make_picture(64, 64);
    // 0x22 for luma beside 0x11 for both chroma components means colour at half resolution across
    // and down; equal factors mean full resolution.
    const std::vector<int> half = {0x22, 0x11, 0x11}, full = {0x11, 0x11, 0x11};
    for (int quality : {10, 50, 80, 89})
        EXPECT_EQ(frame_of(encoded(picture, quality)).sampling, half) << quality;
    for (int quality : {90, 99, 100})
        EXPECT_EQ(frame_of(encoded(picture, quality)).sampling, full) << quality;
}

// The sum of the entries of quantisation table `id` (0: luma).
int table_sum(const std::string& jpeg, int id)
{
    for (const Segment& s : segments_of(jpeg)) {
        // One segment may hold several tables one after another, so each is stepped over until the
        // wanted id turns up. Segments other than 0xDB never enter the loop.
        for (size_t at = 0; s.code == 0xDB && at < s.payload.size();) {
            // The high four bits tell whether entries take one byte or two, the low four give the
            // table's id. A table therefore spans 65 or 129 bytes, its first byte included.
            const int precision = static_cast<unsigned char>(s.payload[at]) >> 4;
            const int table = static_cast<unsigned char>(s.payload[at]) & 15;
            const size_t entry_bytes = precision ? 2 : 1;
            int sum = 0;
            for (size_t k = 0; k < 64; ++k) {
                const size_t i = at + 1 + k * entry_bytes;
                sum += precision ? (static_cast<unsigned char>(s.payload[i]) << 8 |
                                    static_cast<unsigned char>(s.payload[i + 1]))
                                 : static_cast<unsigned char>(s.payload[i]);
            }
            if (table == id)
                return sum;
            at += 1 + 64 * entry_bytes;
        }
    }
    return -1;
}

TEST(JpegOutput, EachSamplingGetsTheTablesJpegliMakesForIt)
{
    // jpegli makes coarser tables for colour at half resolution; made
    // before the sampling is set, full colour would get those.
    const VImage picture = test::make_picture(64, 48);
    // Encodes at quality 90 with the sampling chosen by hand, which encode_jpeg would decide from
    // the quality.
    auto jpegli_at_90 = [&](bool half_colour) {
        JpegSettings settings;
        settings.width = picture.width();
        settings.height = picture.height();
        settings.components = 3;
        settings.quality = 90;
        settings.subsample_chroma = half_colour;
        JpegliCompressor compressor(settings);
        VImage rows = picture.copy_memory();
        size_t size = 0;
        auto* pixels = static_cast<unsigned char*>(rows.write_to_memory(&size));
        std::vector<unsigned char*> pointers;
        // Rows lie packed at three bytes a pixel: with a width of 64, row 2 starts at byte 384.
        for (int y = 0; y < picture.height(); ++y)
            pointers.push_back(pixels + static_cast<size_t>(y) * picture.width() * 3);
        compressor.write_rows(pointers.data(), picture.height());
        // The pixels go before finish(), so write_rows has to be done with them when it returns.
        g_free(pixels);
        return compressor.finish().joined();
    };
    const std::string half = jpegli_at_90(true), full = jpegli_at_90(false);
    ASSERT_GT(table_sum(half, 0), 0);
    EXPECT_LT(table_sum(full, 0), table_sum(half, 0));
    // At 90 the encoder keeps full colour, so its luma table has to match the finer one.
    EXPECT_EQ(table_sum(encoded(picture, 90), 0), table_sum(full, 0));
}

TEST(JpegOutput, AtQualityHundredTheLookIsAtLeastLibvipsOwn)
{
    // Fine grain, whose small coefficients coarser tables or colour at half
    // resolution would drop, comes out at least as close as from libvips.
    const VImage grain =
        VImage::gaussnoise(256, 192, VImage::option()->set("sigma", 6.0)->set("mean", 0.0)->set("seed", 7));
    // The same grain goes into all three bands, so it varies brightness rather than hue; the cast
    // brings the float sum back to 8 bits. The fixed seed repeats the same grain on each run.
    const VImage source =
        (test::make_picture(256, 192) + grain.bandjoin(grain).bandjoin(grain)).cast(VIPS_FORMAT_UCHAR);
    const std::string ours = encoded(source, 100);
    const std::string theirs = libvips_jpeg(source, 100);
    const double ours_psnr = psnr(VImage::new_from_buffer(ours.data(), ours.size(), ""), source);
    const double theirs_psnr = psnr(VImage::new_from_buffer(theirs.data(), theirs.size(), ""), source);
    // Allows 0.05 dB below libvips; the next check sets a floor that does not depend on it, a mean
    // squared error of about 2.
    EXPECT_GE(ours_psnr, theirs_psnr - 0.05) << ours_psnr << " dB against " << theirs_psnr;
    EXPECT_GT(ours_psnr, 45.0);
}

TEST(JpegOutput, APictureTooLargeToHoldItsCoefficientsStreamsSequentially)
{
    // Progressive scans need every coefficient first; past the limit the
    // encoder takes rows as they come and writes them as it goes.
    const int side = static_cast<int>(std::sqrt(static_cast<double>(kOptimisedJpegPixels))) + 1;
    const std::string large = encoded(test::make_picture(side, side), 60);
    EXPECT_EQ(frame_of(large).code, 0xC0);
    EXPECT_EQ(VImage::new_from_buffer(large.data(), large.size(), "").width(), side);
    EXPECT_EQ(frame_of(encoded(test::make_picture(side - 1, side - 1), 60)).code, 0xC2);
}

TEST(JpegOutput, AnEncoderFailureIsCopiedWithItsLine)
{
    // Wider than a JPEG can be: jpegli refuses it before any row.
    TempDir dir;
    const std::string src = dir / "strip.jpg";
    test::write_file(src, libvips_jpeg(test::make_picture(700, 4), 90));
    const std::string before = test::read_file(src);
    testing::internal::CaptureStdout();
    // JPEG stores its width in 16 bits, at most 65535, so 70000 cannot be written.
    test::write_like_a_run(src, dir.path().string(), "wide.jpg", 70000);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "画像処理エラー: The JPEG encoder failed: Input image too big.\n");
    // The output exists under its new name, with the source's bytes unchanged.
    EXPECT_EQ(test::read_file(dir / "wide.jpg"), before);
}

TEST(JpegOutput, ExifSizesAreSetWhereverTheBlockHasThem)
{
    // A big-endian block whose EXIF IFD gives the width as a SHORT and the
    // height as a LONG, after another entry.
    const std::string block = std::string("Exif\0\0MM\0\x2A\0\0\0\x08", 14) +
                              std::string("\0\x01\x87\x69\0\x04\0\0\0\x01\0\0\0\x1A\0\0\0\0", 18) +
                              std::string("\0\x03", 2) +
                              std::string("\x01\x0F\0\x02\0\0\0\x01\0\0\0\0", 12) +
                              std::string("\xA0\x02\0\x03\0\0\0\x01\x0F\xA0\0\0", 12) +
                              std::string("\xA0\x03\0\x04\0\0\0\x01\0\0\x0F\xA0", 12) + std::string(4, '\0');
    // Offsets inside the block count from the MM at byte 6. The first directory points to 0x1A =
    // 26, so the EXIF directory starts at byte 32; after its two-byte count and one 12-byte entry,
    // the width entry is at 46 and the height entry at 58.
    std::string changed = block;
    set_exif_dimensions(changed, 70000, 2);
    // 70000 is 0x00011170, too large for a SHORT, so the entry's type changes from 3 to 4 and the
    // value fills all four bytes.
    EXPECT_EQ(changed.substr(46, 12), std::string("\xA0\x02\0\x04\0\0\0\x01\0\x01\x11\x70", 12));
    EXPECT_EQ(changed.substr(58, 12), std::string("\xA0\x03\0\x04\0\0\0\x01\0\0\0\x02", 12));
    // The cuts fall in the header, in the first directory's entry, in the EXIF directory's first
    // entry and in the width entry itself.
    for (size_t cut : {size_t{10}, size_t{20}, size_t{40}, size_t{50}}) {
        std::string torn = block.substr(0, cut);
        set_exif_dimensions(torn, 1, 1);
        EXPECT_EQ(torn, block.substr(0, cut)) << "a block cut at " << cut << " is left alone";
    }
}

}  // namespace
}  // namespace tobelin
