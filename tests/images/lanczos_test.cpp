/*
 * Resamples one checkerboard to float and directly to an integer format, then requires the direct
 * result to equal the float one rounded and clipped, byte for byte, in 8 and 16 bits.
 */
#include <gtest/gtest.h>

#include "processing/images/scaling/lanczos.h"
#include "tests/test_support.h"

namespace tobelin {
namespace {

using vips::VImage;

std::string bytes_of(const VImage& image)
{
    size_t size = 0;
    void* data = image.write_to_memory(&size);
    std::string bytes(static_cast<const char*>(data), size);
    g_free(data);
    return bytes;
}

TEST(Lanczos, AnIntegerResultIsTheFloatOneRoundedAndClipped)
{
    // Hard edges ring: the float result overshoots both ends of the range,
    // so rounding and clipping are both at work.
    const VImage xy = (VImage::xyz(37, 23) / 4).cast(VIPS_FORMAT_INT);
    const VImage checker = (((xy[0] + xy[1]) % 2) * 255).bandjoin({0.0, 128.0});
    for (VipsBandFormat format : {VIPS_FORMAT_UCHAR, VIPS_FORMAT_USHORT}) {
        SCOPED_TRACE(vips_enum_nick(VIPS_TYPE_BAND_FORMAT, format));
        const double top = format == VIPS_FORMAT_UCHAR ? 255 : 65535;
        // For 16 bits the factor is 257, taking 255 to 65535.
        const VImage source = (checker * (top / 255)).cast(format);
        const VImage as_float = lanczos_resample(source, 101, 61);
        ASSERT_EQ(as_float.format(), VIPS_FORMAT_FLOAT);
        ASSERT_LT(as_float.min(), -0.5);
        ASSERT_GT(as_float.max(), top + 0.5);
        const VImage direct = lanczos_resample(source, 101, 61, format);
        ASSERT_EQ(direct.format(), format);
        // Rounds first because the cast drops fractions: 254.7 would become 254.
        EXPECT_EQ(bytes_of(direct), bytes_of(as_float.rint().cast(format)));
    }
}

}  // namespace
}  // namespace tobelin
