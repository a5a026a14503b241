/*
 * Checks when a WebP is written lossless and when lossy, mostly by encoding generated pictures to
 * a temporary folder, passing them through test::write_like_a_run and examining the bytes and
 * pixels that come out. The decisions behind that result are also tested alone: counting colours,
 * telling whether a source was coded lossy, and reading a WebP's coding from its bytes. Small
 * helpers search for chunk names, measure pixel differences and build one-row images from listed
 * colours.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processing/images/encoding/lossless_trial.h"
#include "processing/images/formats/webp_container.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;
using vips::VImage;

bool lossless_coded(const std::string& webp)
{
    // The names are four characters long, so the space in "VP8 " matters: it is the lossy chunk,
    // while VP8L is the lossless one. This plain search gives the tests an answer that does not
    // depend on webp_is_lossless.
    return webp.find("VP8L") != std::string::npos && webp.find("VP8 ") == std::string::npos;
}

// The maximum is taken over all pixels and bands, so 0 means that every sample is equal. Both
// images are cast to a signed type first, so differences can go below zero before abs().
double largest_difference(const VImage& a, const VImage& b)
{
    return (a.cast(VIPS_FORMAT_INT) - b.cast(VIPS_FORMAT_INT)).abs().max();
}

// Each source written as WebP, by the WebP choice at 90 or kept as WebP:
// lossless exactly where the source was not coded lossy and the picture
// has few colours, and lossless no heavier than lossy at the same quality.
TEST(WebpOutput, LosslessForScreenshotsLossyForPhotographs)
{
    // An empty width leaves the picture at its own size. webp_choice is true for WebP chosen as
    // the output format and false for a WebP source kept as WebP; lossless is the expected result.
    struct Case {
        const char* name;
        VImage picture;
        const char* source_suffix;
        bool webp_choice;
        std::optional<int> width;
        bool lossless;
    };
    // The screenshots show that the source's coding decides: the same picture ends lossless from
    // PNG but lossy from JPEG. The photographs show that the colours decide too: even one from a
    // lossless WebP ends lossy.
    const Case cases[] = {
        {"screenshot-png", test::make_screenshot(480, 320), ".png", true, std::nullopt, true},
        {"screenshot-gif", test::make_screenshot(480, 320), ".gif", true, std::nullopt, true},
        {"screenshot-bmp", test::make_screenshot(480, 320), ".bmp", true, std::nullopt, true},
        {"screenshot-halved", test::make_screenshot(480, 320), ".png", true, 240, true},
        {"screenshot-webp-lossless-kept", test::make_screenshot(480, 320), ".webp[lossless]", false, std::nullopt, true},
        {"screenshot-jpeg", test::make_screenshot(480, 320), ".jpg[Q=95]", true, std::nullopt, false},
        {"screenshot-webp-lossy-kept", test::make_screenshot(480, 320), ".webp[Q=95]", false, std::nullopt, false},
        {"photograph-jpeg", test::make_photograph(480, 320), ".jpg[Q=95]", true, std::nullopt, false},
        {"photograph-png", test::make_photograph(480, 320), ".png", true, std::nullopt, false},
        {"photograph-webp-lossless-kept", test::make_photograph(480, 320), ".webp[lossless]", false, std::nullopt, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string_view suffix(c.source_suffix);
        // Saver options are cut from the file name, so ".webp[lossless]" gives ".webp". Without a
        // bracket, find returns npos and substr keeps the whole suffix.
        const std::string source = dir / (std::string(c.name) + std::string(suffix.substr(0, suffix.find('['))));
        test::write_file(source, test::encode_picture(c.picture, c.source_suffix));
        const std::string out = dir / (std::string(c.name) + ".out.webp");
        test::write_like_a_run(source, dir.path().string(), std::string(c.name) + ".out.webp", c.width, 90,
                               c.webp_choice);
        const std::string bytes = test::read_file(out);
        ASSERT_EQ(bytes.substr(0, 4), "RIFF") << c.name << ": rewritten, not copied";
        EXPECT_EQ(lossless_coded(bytes), c.lossless) << c.name;
        EXPECT_EQ(webp_is_lossless(bytes), c.lossless) << c.name;
        const VImage decoded = test::load_picture(out);
        EXPECT_EQ(decoded.width(), c.width.value_or(c.picture.width())) << c.name;
        // Only an unscaled output has the source's dimensions and can be compared pixel by pixel.
        // Taking three bands leaves out any alpha that one of the loaders adds.
        if (c.lossless && !c.width) {
            EXPECT_EQ(largest_difference(decoded.extract_band(0, VImage::option()->set("n", 3)),
                                         test::load_picture(source).extract_band(0, VImage::option()->set("n", 3))),
                      0)
                << c.name << ": lossless is exact";
        }
        // For a scaled case the decoded output itself serves as the scaled picture, since lossless
        // coding has kept its pixels as the encoder received them.
        if (c.lossless) {
            // Lossy at the same quality, as the encoder would have written it.
            const VImage scaled = c.width ? decoded : c.picture;
            const std::string lossy = test::encode_picture(
                scaled, c.webp_choice ? ".webp[Q=90,effort=4]" : ".webp");
            EXPECT_LE(bytes.size(), lossy.size()) << c.name << ": lossless only where it is no heavier";
        }
    }
}

// Pixels in memory with the given values, one a pixel, as RGB.
VImage pixels_of(const std::vector<uint32_t>& values)
{
    std::vector<unsigned char> rgb;
    for (uint32_t v : values)
        rgb.insert(rgb.end(), {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                               static_cast<unsigned char>(v)});
    // The image is one row high with a pixel per value, the red byte being the highest of the
    // three. The copy is needed because rgb is destroyed on return.
    return VImage::new_from_memory_copy(rgb.data(), rgb.size(), static_cast<int>(values.size()), 1, 3,
                                        VIPS_FORMAT_UCHAR);
}

TEST(WebpOutput, ColoursAreCountedToTheLimitWhateverTheirOrder)
{
    // Multiples of one constant are distinct as long as they fit in 24 bits, and 99 * 0x010305
    // does. For example, i = 2 gives 0x02060A.
    std::vector<uint32_t> hundred;
    for (uint32_t i = 0; i < 100; ++i)
        hundred.push_back(i * 0x010305);
    std::vector<uint32_t> repeated;  // the hundred, back and forth, in runs
    // Odd rounds go backwards, and run lengths cycle through 1, 2 and 3. Round 0 ends on
    // hundred[99] and round 1 starts on it, so equal colours also meet across rounds. The total is
    // 3900 pixels but still 100 colours.
    for (int round = 0; round < 20; ++round)
        for (uint32_t i = 0; i < 100; ++i)
            repeated.insert(repeated.end(), round % 3 + 1, hundred[round % 2 ? 99 - i : i]);
    // The limit is inclusive: 100 colours pass at 100 and fail at 99, whether or not they repeat.
    EXPECT_TRUE(has_few_colours(pixels_of(hundred), 100));
    EXPECT_FALSE(has_few_colours(pixels_of(hundred), 99));
    EXPECT_TRUE(has_few_colours(pixels_of(repeated), 100));
    EXPECT_FALSE(has_few_colours(pixels_of(repeated), 99));
    // Alpha is a colour's part: the same RGB at two opacities is two.
    const VImage rgb = pixels_of({0x102030, 0x102030});
    // Arithmetic on a band widens its format, hence the cast back to bytes. copy_memory gives the
    // image pixels of its own, which draw_rect then changes in place.
    VImage rgba = rgb.bandjoin((rgb[0] * 0 + 255).cast(VIPS_FORMAT_UCHAR)).copy_memory();
    // 16, 32, 48 is 0x102030 again, so only the first pixel's alpha changes, from 255 to 128.
    rgba.draw_rect({16, 32, 48, 128}, 0, 0, 1, 1, VImage::option()->set("fill", true));
    EXPECT_TRUE(has_few_colours(rgba.extract_band(0, VImage::option()->set("n", 3)).copy_memory(), 1));
    EXPECT_FALSE(has_few_colours(rgba, 1));
    EXPECT_FALSE(has_few_colours(pixels_of(hundred).cast(VIPS_FORMAT_USHORT).copy_memory(), 1000))
        << "deeper pixels are not counted";
}

// A GIF of screen content becomes a WebP whose frames are lossless where
// that is lighter, each with its delay; a lossy WebP's frames stay lossy.
TEST(WebpOutput, AnAnimationsFramesAreLosslessWhereThatIsLighter)
{
    TempDir dir;
    const std::string gif = test::handmade_gif(120, 80, 0,
                                               {{0, 0, 120, 80, 3, 10},
                                                {10, 10, 40, 20, 0, 20},
                                                {50, 30, 40, 20, 1, 30},
                                                {20, 50, 60, 10, 2, 40}});
    test::write_file(dir / "screen.gif", gif);
    test::write_like_a_run(dir / "screen.gif", dir.path().string(), "screen.webp", std::nullopt, 90, true);
    const std::string screen = test::read_file(dir / "screen.webp");
    ASSERT_EQ(screen.substr(0, 4), "RIFF");
    EXPECT_TRUE(webp_is_lossless(screen)) << "every frame of a few flat colours is lighter lossless";
    // n=-1 loads all frames stacked in one tall image. copy_memory decodes them at once, so the
    // result no longer needs the file's bytes.
    const auto all_frames = [](const std::string& file) {
        return VImage::new_from_buffer(file.data(), file.size(), "", VImage::option()->set("n", -1)).copy_memory();
    };
    const VImage frames = all_frames(screen);
    EXPECT_EQ(frames.get_int(VIPS_META_N_PAGES), 4);
    // GIF delays are in hundredths of a second and libvips reports milliseconds, so 10 becomes
    // 100.
    EXPECT_EQ(frames.get_array_int("delay"), (std::vector<int>{100, 200, 300, 400}));
    const VImage source = all_frames(gif);
    const auto rgb = [](const VImage& image) { return image.extract_band(0, VImage::option()->set("n", 3)); };
    EXPECT_EQ(largest_difference(rgb(frames), rgb(source)), 0);

    // Scaled, frame by frame: the first frame tells the coding.
    test::write_like_a_run(dir / "screen.gif", dir.path().string(), "wide.webp", 240, 90, true);
    const std::string wide = test::read_file(dir / "wide.webp");
    EXPECT_TRUE(webp_is_lossless(wide));
    EXPECT_EQ(all_frames(wide).get_array_int("delay"), (std::vector<int>{100, 200, 300, 400}));

    // The loaded frames still carry their page height and delays, which is what makes the saver
    // write an animation rather than one tall picture.
    test::write_file(dir / "lossy.webp", test::encode_picture(frames, ".webp[Q=80]"));
    test::write_like_a_run(dir / "lossy.webp", dir.path().string(), "lossy-out.webp", std::nullopt, 90, true);
    const std::string lossy = test::read_file(dir / "lossy-out.webp");
    EXPECT_EQ(lossy.find("VP8L"), std::string::npos) << "a lossy source's frames stay lossy";
    EXPECT_EQ(all_frames(lossy).get_int(VIPS_META_N_PAGES), 4);
}

// Only a source not coded lossy may become lossless: a JPEG's or a lossy
// WebP's pixels carry that codec's noise, whatever their colours.
TEST(WebpOutput, OnlyASourceNotCodedLossyMayBeTriedLossless)
{
    const VImage shot = test::make_screenshot(64, 48);
    struct Case { const char* name; const char* suffix; bool lossy; };
    // One picture is used throughout, so only the coding can change the answer. b.webp and c.webp
    // share an extension but differ in result, so the extension alone cannot decide.
    const Case cases[] = {
        {"a.jpg", ".jpg", true},          {"b.webp", ".webp", true},    {"c.webp", ".webp[lossless]", false},
        {"d.png", ".png", false},         {"e.gif", ".gif", false},     {"f.bmp", ".bmp", false},
        {"g.tiff", ".tif", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        test::write_file(dir / c.name, test::encode_picture(shot, c.suffix));
        EXPECT_EQ(source_coded_lossy(ImageFile(dir / c.name)), c.lossy) << c.name;
    }
}

TEST(WebpOutput, TheCodingOfAWebpIsReadFromItsChunks)
{
    const VImage shot = test::make_screenshot(64, 48);
    const VImage with_alpha = shot.bandjoin(255);
    EXPECT_TRUE(webp_is_lossless(test::encode_picture(shot, ".webp[lossless]")));
    EXPECT_TRUE(webp_is_lossless(test::encode_picture(with_alpha, ".webp[lossless]")));
    EXPECT_FALSE(webp_is_lossless(test::encode_picture(shot, ".webp")));
    EXPECT_FALSE(webp_is_lossless(test::encode_picture(with_alpha, ".webp"))) << "ALPH beside VP8";
    const std::string lossless = test::encode_picture(shot, ".webp[lossless]");
    // Half the file plus a stray byte still begins like a lossless WebP, but its declared sizes
    // reach past the end, so a matching start is not enough.
    EXPECT_FALSE(webp_is_lossless(lossless.substr(0, lossless.size() / 2) + "x")) << "cut short";
    EXPECT_FALSE(webp_is_lossless("RIFF\4\0\0\0WEBP"));
    EXPECT_FALSE(webp_is_lossless(test::read_file(std::string(FIXTURES_DIR) + "/text-named.png")));
}

}  // namespace
}  // namespace tobelin
