/*
 * Sends animated pictures through planning and writing on disk, then decodes the result and checks
 * it frame by frame. Sources are made in memory, either by encoding a strip of stacked frames or
 * from handmade GIF blocks, and stored in a fresh temporary folder. The rewrite puts its output
 * beside them as "out" plus the planned extension, and its captured console text tells success
 * (empty) from failure. The pixel limit and broken frame cases expect a message and an output
 * equal to the source bytes.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "processing/entry_plan.h"
#include "processing/file_writer.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::GifFrame;
using test::handmade_gif;
using test::TempDir;
using vips::VImage;

// Three frames, red, green and blue, 60x40, with their own delays.
VImage three_frames()
{
    std::vector<VImage> frames;
    for (std::vector<double> colour : {std::vector<double>{255, 0, 0}, {0, 255, 0}, {0, 0, 255}})
        frames.push_back((VImage::black(60, 40, VImage::option()->set("bands", 3)) + colour)
                             .cast(VIPS_FORMAT_UCHAR));
    // The sum above is floating point, hence its cast back to bytes. One image across stacks the
    // frames downwards, giving a single 60x120 strip.
    VImage strip = VImage::arrayjoin(frames, VImage::option()->set("across", 1))
                       .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // libvips keeps an animation as one tall image, and this field is what divides it: 120 rows /
    // 40 = 3 frames. Without it the savers would write one still picture of 120 rows.
    strip.set(VIPS_META_PAGE_HEIGHT, 40);
    // In milliseconds. GIF stores hundredths of a second, so multiples of ten come back exact.
    strip.set("delay", std::vector<int>{100, 200, 300});
    strip.set("loop", 3);
    return strip;
}

std::string encoded(const VImage& image, const char* suffix)
{
    void* data = nullptr;
    size_t size = 0;
    // The suffix picks the saver. The buffer belongs to the caller, so it is copied into the
    // string before it is freed.
    image.write_to_buffer(suffix, &data, &size);
    std::string bytes(static_cast<const char*>(data), size);
    g_free(data);
    return bytes;
}

// Rewrites like the run: plan, rewrite in memory, writer. Returns the
// console line, empty when the rewrite succeeded.
std::string rewrite(const std::string& src, const std::string& dst_folder, std::optional<int> width,
                    bool webp)
{
    const EntryPlan plan = plan_entry(src, {width, 80, webp});
    // Capturing has to start before the entry is processed and end after it, or the message would
    // go to the real console and the result would look like a success.
    testing::internal::CaptureStdout();
    process_entry(plan, destination_path(dst_folder, "out" + plan.target_ext));
    return testing::internal::GetCapturedStdout();
}

VImage all_frames(const std::string& path)
{
    // Decoded whole here, as the bytes go when this returns.
    const std::string bytes = test::read_file(path);
    // n = -1 loads every page; the default is the first page alone, and rows of later frames could
    // not be read.
    return VImage::new_from_buffer(bytes, "", VImage::option()->set("n", -1)).copy_memory();
}

void expect_frames(const VImage& out, int width, int frame_height,
                   const std::vector<std::vector<double>>& colours, const std::vector<int>& delays,
                   int loop, const std::string& label)
{
    // The first two checks stop this function because the rows read below are worked out from
    // these numbers. They return from here only, so the caller goes on with its next case.
    ASSERT_EQ(out.get_int(VIPS_META_N_PAGES), static_cast<int>(colours.size())) << label;
    ASSERT_EQ(out.get_int(VIPS_META_PAGE_HEIGHT), frame_height) << label;
    EXPECT_EQ(out.width(), width) << label;
    EXPECT_EQ(out.get_array_int("delay"), delays) << label;
    EXPECT_EQ(out.get_int("loop"), loop) << label;
    for (size_t i = 0; i < colours.size(); ++i) {
        // Each frame's own colour up to its edges: nothing of the next frame.
        for (int y : {0, frame_height / 2, frame_height - 1}) {
            // Frame i begins at row i * frame_height: with frames of 20 rows, the third is read at
            // rows 40, 50 and 59.
            std::vector<double> pixel =
                out.getpoint(width / 2, static_cast<int>(i) * frame_height + y);
            // Three bands are compared, so an alpha band in the decoded picture does no harm. The
            // margin of 12 leaves room for lossy coding.
            for (size_t b = 0; b < 3; ++b)
                EXPECT_NEAR(pixel[b], colours[i][b], 12) << label << " frame " << i << " row " << y;
        }
    }
}

const std::vector<std::vector<double>> kRgb = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

TEST(Animation, GifAndWebpKeepEveryFrameScaledOrNot)
{
    // content is the suffix the source is encoded with, src the name it is stored under. The webp
    // flag turns a GIF into WebP, while a WebP source stays WebP without it.
    struct Case { const char* src; const char* content; std::optional<int> width; bool webp; const char* out; };
    const Case cases[] = {
        {"a.gif", ".gif", std::nullopt, false, "out.gif"},
        {"b.gif", ".gif", 30, false, "out.gif"},
        {"c.gif", ".gif", 90, true, "out.webp"},
        {"f.gif", ".gif", std::nullopt, true, "out.webp"},
        {"d.webp", ".webp", std::nullopt, false, "out.webp"},
        {"e.webp", ".webp", 30, false, "out.webp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        TempDir dir;
        test::write_file(dir / c.src, encoded(three_frames(), c.content));
        EXPECT_EQ(rewrite(dir / c.src, dir.path().string(), c.width, c.webp), "") << c.src;
        // Without a width the source's 60 stays. The height is that of one frame, not of the
        // strip: 30 gives 20 and 90 gives 60.
        const int width = c.width.value_or(60);
        expect_frames(all_frames(dir / c.out), width, width * 40 / 60, kRgb, {100, 200, 300}, 3, c.src);
    }
}

TEST(Animation, AnOptimisedGifComesOutAsTheViewerShowedIt)
{
    // A red frame, then only a blue 4x4 square drawn over its middle.
    TempDir dir;
    // The last number of each frame is its delay in hundredths of a second, so 10 and 20 are
    // expected back as 100 and 200 milliseconds.
    test::write_file(dir / "opt.gif", handmade_gif(8, 8, 0, {{0, 0, 8, 8, 0, 10}, {2, 2, 4, 4, 1, 20}}));
    for (std::optional<int> width : {std::optional<int>(), std::optional<int>(16)}) {
        EXPECT_EQ(rewrite(dir / "opt.gif", dir.path().string(), width, false), "");
        VImage out = all_frames(dir / "out.gif");
        const int scale = width ? 2 : 1;
        ASSERT_EQ(out.get_int(VIPS_META_N_PAGES), 2);
        EXPECT_EQ(out.get_array_int("delay"), (std::vector<int>{100, 200}));
        // At scale 2 the second frame starts at row 16 and its blue square covers columns 4 to 11
        // and rows 20 to 27, so the point (8, 24) lies well inside, away from edges blended by the
        // scaling.
        const int second = 8 * scale;  // first row of the second frame
        auto expect_colour = [&](int x, int y, std::vector<double> rgb, const char* what) {
            std::vector<double> pixel = out.getpoint(x, y);
            for (size_t b = 0; b < 3; ++b)
                EXPECT_NEAR(pixel[b], rgb[b], 40) << what << (width ? ", scaled" : "");
        };
        expect_colour(0, second, {255, 0, 0}, "red around");
        expect_colour(4 * scale, second + 4 * scale, {0, 0, 255}, "blue in the middle");
        expect_colour(4 * scale, 4 * scale, {255, 0, 0}, "the first frame stays all red");
    }
}

TEST(Animation, ElsewhereTheFirstFrameIsThePicture)
{
    TempDir dir;
    // The bytes are a GIF, but the output format follows the file's name.
    test::write_file(dir / "anim.jpg", encoded(three_frames(), ".gif"));
    test::write_file(dir / "anim.png", encoded(three_frames(), ".gif"));
    EXPECT_EQ(rewrite(dir / "anim.jpg", dir.path().string(), std::nullopt, false), "");
    EXPECT_EQ(rewrite(dir / "anim.png", dir.path().string(), 30, false), "");
    VImage jpeg = test::load_picture(dir / "out.jpg");
    EXPECT_EQ(test::loader_of(dir / "out.jpg"), "jpeg");
    // 40 rows and not 120: one frame was written, not the whole strip. The PNG, halved in width,
    // likewise has 20 and not 60.
    EXPECT_EQ(jpeg.height(), 40);
    EXPECT_NEAR(jpeg.getpoint(30, 20)[0], 255, 12);
    EXPECT_EQ(test::load_picture(dir / "out.png").height(), 20);
}

TEST(Animation, ThePixelLimitCountsEveryFrame)
{
    // 40 KB declaring 2,000 frames of 400x400: 320 megapixels together.
    TempDir dir;
    std::vector<GifFrame> frames(2000, GifFrame{0, 0, 1, 1, 0, 1});
    const std::string gif = handmade_gif(400, 400, 0, frames);
    // Keeps the file small, so that the refusal comes from the pixels it declares and not from its
    // size.
    ASSERT_LT(gif.size(), 100'000u);
    test::write_file(dir / "many.gif", gif);
    const std::string console = rewrite(dir / "many.gif", dir.path().string(), 100, false);
    EXPECT_TRUE(console.find("larger than the limit") != std::string::npos) << console;
    EXPECT_EQ(test::read_file(dir / "out.gif"), gif);
}

}  // namespace
}  // namespace tobelin
namespace tobelin {
namespace {

TEST(Animation, ALaterFrameThatCannotBeDecodedFailsTheRewriteAndTheSourceIsCopied)
{
    // Three frames; the third's image data starts with codes that no LZW
    // table has yet, so it is the third frame's decoding that fails, while
    // the encoder takes the first two.
    TempDir dir;
    std::string gif = handmade_gif(8, 8, 0, {{0, 0, 8, 8, 0, 10}, {0, 0, 8, 8, 1, 10}, {0, 0, 8, 8, 2, 10}});
    // 0x2C opens each image descriptor, so the last one found belongs to the third frame. The
    // descriptor takes 10 bytes, the minimum code size is at +10, the block length at +11, and the
    // codes start at +12.
    const size_t third = gif.rfind("\x2C");
    ASSERT_NE(third, std::string::npos);
    gif[third + 12] = gif[third + 13] = '\xFF';  // after the minimum code size and block length
    test::write_file(dir / "bad.gif", gif);
    const std::string console = rewrite(dir / "bad.gif", dir.path().string(), 16, false);
    // The decoder's own words, not the encoder's report that its input failed.
    EXPECT_TRUE(console.starts_with("画像処理エラー: GIF: ")) << console;
    EXPECT_EQ(console.find("FrameStream"), std::string::npos) << console;
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    // The copy is exact, damage included, and nothing of the two frames already encoded is left in
    // its place.
    EXPECT_EQ(test::read_file(dir / "out.gif"), gif);
}

}  // namespace
}  // namespace tobelin
