#include "processing/images/encoding/webp_encoder.h"

#include <cstdint>
#include <utility>

#include "processing/images/encoding/lossless_trial.h"
#include "processing/images/encoding/pieces_target.h"

namespace tobelin {

using vips::VImage;

namespace {

// libwebp's own default quality, which a WebP that stays one is written at.
constexpr int kDefaultQuality = 75;
// How hard lossless coding works is its quality setting: the encoder's
// default, whatever quality the lossy side has (higher took 7% more time
// for 0.1% fewer bytes).
constexpr int kLosslessEffort = 75;
constexpr int kMethod = 4;

bool is_animation(const VImage& image)
{
    return image.get_typeof(VIPS_META_PAGE_HEIGHT) != 0 &&
           image.get_int(VIPS_META_PAGE_HEIGHT) < image.height();
}

// Lossy as libwebp's defaults have it. Sharp YUV, deblocking by picture,
// the photo and picture presets and more entropy passes were measured
// against them on photographs by SSIMULACRA2 and butteraugli: none was
// lighter for the same look by more than 1.5%, and sharp YUV took a
// quarter more time and 10 bytes a pixel more memory (docs/performance.md).
vips::VOption* lossy_options(std::optional<int> quality)
{
    return VImage::option()->set("Q", quality.value_or(kDefaultQuality))->set("effort", kMethod);
}

vips::VOption* lossless_options()
{
    return VImage::option()->set("lossless", true)->set("Q", kLosslessEffort)->set("effort", kMethod);
}

EncodedBytes save(const VImage& image, vips::VOption* options)
{
    PiecesTarget out;
    image.webpsave_target(out.target(), options);
    return out.take();
}

uint64_t pixels_of(const VImage& image)
{
    return static_cast<uint64_t>(image.width()) * static_cast<uint64_t>(image.height());
}

}  // namespace

WebpCoding animation_coding(const VImage& first_frame, std::optional<int> quality)
{
    if (first_frame.format() != VIPS_FORMAT_UCHAR || !lossless_trial_fits(pixels_of(first_frame)) ||
        !has_few_colours(first_frame, kLosslessTrialColours))
        return WebpCoding::lossy;
    return save(first_frame, lossless_options()).size() <= save(first_frame, lossy_options(quality)).size()
               ? WebpCoding::lossless
               : WebpCoding::lossy;
}

EncodedBytes encode_webp(VImage image, std::optional<int> quality, WebpCoding coding)
{
    if (coding == WebpCoding::lossless)
        return save(image, lossless_options());
    if (coding == WebpCoding::lossy || is_animation(image) || image.format() != VIPS_FORMAT_UCHAR ||
        !lossless_trial_fits(pixels_of(image)))
        return save(image, lossy_options(quality));
    image = image.copy_memory();
    EncodedBytes lossy = save(image, lossy_options(quality));
    if (!has_few_colours(image, kLosslessTrialColours))
        return lossy;
    EncodedBytes lossless = save(image, lossless_options());
    // Its look is exact, so it wins a tie.
    return lossless.size() <= lossy.size() ? std::move(lossless) : std::move(lossy);
}

}  // namespace tobelin
