#include "processing/images/scaling/scale.h"

#include <algorithm>
#include <string>
#include <vector>

#include "processing/images/base/image_error.h"
#include "processing/images/loading/image_loading.h"
#include "processing/images/scaling/lanczos.h"

namespace tobelin {

using vips::VImage;

namespace {

// Lanczos-3 to exactly width x height: libvips's own reduction where both
// sides shrink, ours where one grows. 8- and 16-bit results stay so.
VImage lanczos_to(const VImage& image, int width, int height)
{
    if (width <= image.width() && height <= image.height())
        return image.resize(static_cast<double>(width) / image.width(),
                            VImage::option()
                                ->set("vscale", static_cast<double>(height) / image.height())
                                ->set("kernel", VIPS_KERNEL_LANCZOS3));
    const VipsBandFormat format = image.format();
    if (format == VIPS_FORMAT_UCHAR || format == VIPS_FORMAT_USHORT)
        return lanczos_resample(image, width, height, format);
    return lanczos_resample(image, width, height);
}

// Colour is averaged premultiplied, so that transparent pixels add no
// fringe. Where the result is nearly transparent, though, dividing by its
// tiny alpha would turn the filter's rounding into noise of every colour,
// which no one sees and the compressor must store. So the premultiplied
// colour is rounded to the output's precision first, as a browser holds it,
// and only then divided: every pixel shows what it showed, and a pixel of
// alpha 1 has one of 2 values a channel, not 256.
VImage scale_with_alpha(const VImage& image, int width, int height)
{
    const VImage premultiplied = lanczos_to(image.premultiply(), width, height);
    const VipsBandFormat format = image.format();
    if (format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_USHORT)
        return premultiplied.unpremultiply();
    const double max_alpha = vips_interpretation_max_alpha(image.interpretation());
    const int colour_bands = image.bands() - 1;
    const VImage alpha =
        premultiplied[colour_bands].rint().clamp(VImage::option()->set("min", 0.0)->set("max", max_alpha));
    const VImage shown = premultiplied.extract_band(0, VImage::option()->set("n", colour_bands))
                             .rint()
                             .minpair(alpha)
                             .maxpair(alpha * 0);
    const VImage colour = (shown * max_alpha / (alpha == 0).ifthenelse(1, alpha)).rint();
    return colour.bandjoin(alpha);
}

}  // namespace

long long scaled_height(int width, int height, int target_width)
{
    double aspect_ratio = static_cast<double>(height) / static_cast<double>(width);
    double product = static_cast<double>(target_width) * aspect_ratio;
    return product >= 9.0e18 ? static_cast<long long>(9.0e18) : static_cast<long long>(product);
}

int output_height(int width, int height, int frames, std::optional<int> target_width)
{
    if (!target_width)
        return height;
    const long long new_height = scaled_height(width, height, *target_width);
    if (new_height < 1)
        throw ImageError("An image of " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels scaled to a width of " + std::to_string(*target_width) +
                         " would have no height");
    check_image_size(*target_width, static_cast<uint64_t>(new_height) * frames);
    return static_cast<int>(new_height);
}

// The loader's own reduction is a plain block shrink: leave at least a
// factor of two to the Lanczos pass, which sets the quality.
int shrink_on_load(int width, int height, int target_width, long long target_height)
{
    double factor = std::min(static_cast<double>(width) / target_width,
                             static_cast<double>(height) / static_cast<double>(target_height));
    for (int shrink : {8, 4, 2})
        if (factor >= 2.0 * shrink)
            return shrink;
    return 1;
}

VImage scale_to(VImage image, int width, int height, bool opaque)
{
    const VipsBandFormat format = image.format();
    image = image.has_alpha() && !opaque ? scale_with_alpha(image, width, height)
                                         : lanczos_to(image, width, height);
    if (image.format() != format)
        image = (vips_band_format_isint(format) ? image.rint() : image).cast(format);
    if (image.width() != width || image.height() != height)
        throw ImageError("Resampling gave " + std::to_string(image.width()) + "x" +
                         std::to_string(image.height()) + " instead of " + std::to_string(width) +
                         "x" + std::to_string(height));
    return image;
}

// A transparent logo flattened onto black would turn black: use white,
// the largest value of the image's own format (255, 65535, or 1.0).
VImage flatten_onto_white(VImage image)
{
    if (image.interpretation() == VIPS_INTERPRETATION_RGB16)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    const VipsInterpretation interpretation = image.interpretation();
    const double white = interpretation == VIPS_INTERPRETATION_GREY16 ? 65535.0
                         : interpretation == VIPS_INTERPRETATION_scRGB ? 1.0
                                                                       : 255.0;
    return image.flatten(VImage::option()->set(
        "background", std::vector<double>(static_cast<size_t>(image.bands() - 1), white)));
}

}  // namespace tobelin
