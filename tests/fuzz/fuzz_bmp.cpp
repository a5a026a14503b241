// Fuzzes the BMP reader alone, from raw bytes, within a memory limit: it
// refuses or reads, and what it reads, written and read again, is the same.
#include <cstdint>
#include <string_view>

#include "processing/image_library.h"
#include "processing/images/formats/bmp_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tobelin::BmpPicture picture;
    try {
        picture = tobelin::read_bmp(std::string_view(reinterpret_cast<const char*>(data), size), 1 << 22,
                                    uint64_t{1} << 24);
    } catch (const tobelin::ImageError&) {
        return 0;
    }
    if (picture.pixels.size() != size_t{picture.width} * picture.height * static_cast<size_t>(picture.bands))
        __builtin_trap();
    const std::string again = tobelin::write_bmp(picture.width, picture.height, picture.bands, picture.pixels.data());
    if (tobelin::read_bmp(again, UINT64_MAX, UINT64_MAX).pixels != picture.pixels)
        __builtin_trap();
    return 0;
}
