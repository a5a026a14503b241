// Prints the SSIM on luma of TEST against REFERENCE (bench/luma_ssim.h),
// both binary PPM files of 8-bit RGB (P6), as libjxl's tools take them:
//   luma_ssim REFERENCE.ppm TEST.ppm
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "bench/luma_ssim.h"

namespace {

// The PPM's pixels; its text is held in `bytes`, which must outlive them.
vips::VImage read_ppm(const char* path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    int width = 0, height = 0, maximum = 0, header = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maximum, &header) != 3 || maximum != 255 ||
        bytes.size() < static_cast<size_t>(header) + 1 + static_cast<size_t>(width) * height * 3)
        throw std::runtime_error(std::string(path) + " is not an 8-bit binary PPM");
    return vips::VImage::new_from_memory(bytes.data() + header + 1, static_cast<size_t>(width) * height * 3,
                                         width, height, 3, VIPS_FORMAT_UCHAR);
}

}  // namespace

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]) != 0 || argc != 3)
        return 2;
    std::string reference_bytes, test_bytes;
    const vips::VImage reference = read_ppm(argv[1], reference_bytes);
    const vips::VImage test = read_ppm(argv[2], test_bytes);
    if (reference.width() != test.width() || reference.height() != test.height()) {
        std::fprintf(stderr, "%s and %s differ in size\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("%.5f\n", bench::luma_ssim(reference, test));
    return 0;
}
