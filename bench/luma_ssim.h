// SSIM on luma as the bench reports it: Wang et al.'s, with a Gaussian
// window of sigma 1.5, averaged over the picture.
#pragma once

#include <vips/vips8>

namespace bench {

inline vips::VImage luma(const vips::VImage& image)
{
    return image.colourspace(VIPS_INTERPRETATION_B_W).cast(VIPS_FORMAT_FLOAT);
}

inline double luma_ssim(const vips::VImage& reference, const vips::VImage& test)
{
    const vips::VImage x = luma(reference), y = luma(test);
    const auto blur = [](const vips::VImage& image) { return image.gaussblur(1.5); };
    const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
    const vips::VImage mx = blur(x), my = blur(y);
    const vips::VImage sxx = blur(x * x) - mx * mx, syy = blur(y * y) - my * my, sxy = blur(x * y) - mx * my;
    const vips::VImage map =
        ((2 * mx * my + c1) * (2 * sxy + c2)) / ((mx * mx + my * my + c1) * (sxx + syy + c2));
    return map.avg();
}

}  // namespace bench
