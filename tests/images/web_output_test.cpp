/*
 * Sends generated pictures through test::write_like_a_run in a temporary folder, then reads the
 * results back to compare pixels and file sizes. With no width given, the pixels must come back
 * exactly as the source has them. With a width given, the output is held against a Lanczos
 * reduction computed here on premultiplied pixels, because plain colour values mean little where
 * alpha is close to 0. Both comparisons go through largest_difference, which needs whole values.
 */
#include <gtest/gtest.h>

#include <string>

#include "processing/entry_plan.h"
#include "processing/output_names.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using test::TempDir;
using vips::VImage;

// One number for the whole picture: the worst over all pixels and bands. The cast to int drops
// fractions, so float pictures must be rounded first, or 1.9 against 2.0 counts as 1.
double largest_difference(const VImage& a, const VImage& b)
{
    return (a.cast(VIPS_FORMAT_INT) - b.cast(VIPS_FORMAT_INT)).abs().max();
}

uint64_t raw_bytes(const VImage& image)
{
    return static_cast<uint64_t>(image.width()) * image.height() * image.bands() *
           vips_format_sizeof(image.format());
}

TEST(LosslessOutput, AKeptSizePngOrTiffHasTheSourcesPixelsInFewerBytes)
{
    const VImage rgb = test::make_picture(300, 200);
    const VImage grey = rgb[0].copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    // Runs from 60 to 187 as the first band goes from 0 to 255. No pixel is fully transparent or
    // fully opaque, so dropping the alpha would change the picture.
    const VImage alpha = (rgb[1] * 0 + 60 + rgb[0] / 2).cast(VIPS_FORMAT_UCHAR);
    const auto deep = [](const VImage& image, VipsInterpretation interpretation) {
        // The 3 gives the low byte a value of its own: 1 becomes 260, which a trip through 8 bits
        // would bring back as 257. At the top, 255 becomes 65538 and the cast clips it to 65535.
        return (image.cast(VIPS_FORMAT_USHORT) * 257 + 3)
            .cast(VIPS_FORMAT_USHORT)
            .copy(VImage::option()->set("interpretation", interpretation));
    };
    struct Case { const char* name; VImage picture; };
    const Case cases[] = {
        {"rgb8", rgb},
        {"rgba8", rgb.bandjoin(alpha)},
        {"grey8", grey},
        {"grey-alpha8", grey.bandjoin(alpha)},
        {"rgb16", deep(rgb, VIPS_INTERPRETATION_RGB16)},
        {"rgba16", deep(rgb.bandjoin(alpha), VIPS_INTERPRETATION_RGB16)},
        {"grey16", deep(grey, VIPS_INTERPRETATION_GREY16)},
    };
    TempDir dir;
    for (const Case& c : cases)
        for (const char* ext : {".png", ".tiff"}) {
            const std::string label = std::string(c.name) + ext;
            // The source is as libvips writes it by default: unfiltered PNG,
            // uncompressed TIFF.
            const std::string source = test::encode_picture(c.picture, ext);
            test::write_file(dir / ("in" + label), source);
            test::write_like_a_run(dir / ("in" + label), dir.path().string(), "out" + label, std::nullopt);
            const VImage out = test::load_picture(dir / ("out" + label));
            // Needs its own check because libvips repeats a one-band picture across the other's
            // bands when subtracting: grey written as RGB would still differ by 0.
            EXPECT_EQ(out.bands(), c.picture.bands()) << label;
            EXPECT_EQ(out.format(), c.picture.format()) << label;
            EXPECT_EQ(largest_difference(out, c.picture), 0) << label;
            EXPECT_LT(test::read_file(dir / ("out" + label)).size(), source.size() * 7 / 10) << label;
            EXPECT_LT(test::read_file(dir / ("out" + label)).size(), raw_bytes(c.picture) / 2) << label;
        }
}

TEST(LosslessOutput, APalettePngKeepsItsColoursExactly)
{
    TempDir dir;
    // Sixteen colours, as a palette PNG.
    const VImage picture = (test::make_picture(240, 160) / 64).cast(VIPS_FORMAT_UCHAR) * 64;
    const VImage indexed = picture.cast(VIPS_FORMAT_UCHAR);
    void* data = nullptr;
    size_t length = 0;
    indexed.write_to_buffer(".png", &data, &length, VImage::option()->set("palette", true)->set("dither", 0.0));
    test::write_file(dir / "in.png", std::string(static_cast<const char*>(data), length));
    g_free(data);
    // The expected pixels are those the palette file decodes to, so a colour shifted while the
    // palette was made is not held against the output.
    const VImage source = test::load_picture(dir / "in.png");
    ASSERT_EQ(source.get_int(VIPS_META_PALETTE), 1) << "the fixture must be a palette PNG";
    test::write_like_a_run(dir / "in.png", dir.path().string(), "out.png", std::nullopt);
    EXPECT_EQ(largest_difference(test::load_picture(dir / "out.png"), source), 0);
}

// A picture like a wallpaper that is mostly transparent: a soft glow whose
// alpha fades to 0 through 1, 2 and 3, dithered, with colour that is itself
// rounded from the premultiplied values, as editors leave it.
VImage mostly_transparent(int width, int height)
{
    const VImage xy = VImage::xyz(width, height);
    const VImage distance = ((xy[0] - width / 2.0).pow(2) + (xy[1] - height / 2.0).pow(2)).pow(0.5);
    const VImage noise = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 0.8)->set("mean", 0.0));
    // A bell curve, 255 at the centre before noise; at width 900 it is down to about 4.7 at 225
    // pixels out. Farther away the noise decides between 0 and small values, and the clamp removes
    // the negative ones.
    const VImage glow = (255.0 * (-(distance / (width / 8.0)).pow(2)).exp() + noise).rint().clamp(
        VImage::option()->set("min", 0.0)->set("max", 255.0));
    // Small alphas leave few colours after the rounding below: blue 200 at alpha 3 premultiplies
    // to 2.35, rounds to 2 and divides back to 170, while at alpha 1 it comes back as 255.
    const VImage colour = (xy[0] * (255.0 / width)).bandjoin(xy[1] * (255.0 / height)).bandjoin(200);
    // The colour that a premultiplied pixel of that alpha rounds to.
    const VImage stored = ((colour * glow / 255).rint() * 255 / (glow == 0).ifthenelse(1, glow)).rint();
    return stored.bandjoin(glow).cast(VIPS_FORMAT_UCHAR).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

TEST(ScaledAlpha, NearlyTransparentPixelsHoldNoNoiseAndNoFringe)
{
    TempDir dir;
    const VImage source = mostly_transparent(900, 600);
    test::write_file(dir / "glow.png", test::encode_picture(source, ".png"));
    test::write_like_a_run(dir / "glow.png", dir.path().string(), "out.png", 300);
    const VImage out = test::load_picture(dir / "out.png");
    ASSERT_EQ(out.width(), 300);

    // What the output must show: the premultiplied Lanczos average.
    const VImage shown = source.premultiply().resize(
        1.0 / 3, VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3));
    const VImage out_shown = out.premultiply();
    EXPECT_LE(largest_difference(out_shown.rint(), shown.rint()), 1) << "every pixel shows what it showed";

    // The same average divided without rounding first, as it was written
    // before: its nearly transparent pixels are noise of every colour.
    const VImage divided = shown.unpremultiply().rint().cast(VIPS_FORMAT_UCHAR).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const std::string noisy = test::encode_picture(divided, ".png");
    const size_t written = test::read_file(dir / "out.png").size();
    // Catches what the premultiplied comparison lets through: at alpha 1 a colour off by 100 moves
    // the premultiplied value by only 0.39, yet scattered colours compress badly and show in the
    // size.
    EXPECT_LT(written, noisy.size() / 2) << "written " << written << ", divided " << noisy.size();
}

}  // namespace
}  // namespace tobelin
