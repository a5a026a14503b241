#include "processing/images/encoding/lossless_trial.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "processing/images/formats/webp_container.h"

namespace tobelin {

bool source_coded_lossy(const ImageFile& file)
{
    switch (file.format()) {
    case ImageFormat::jpeg: return true;
    case ImageFormat::webp: return !webp_is_lossless(*file.whole_file());
    default: return false;
    }
}

bool has_few_colours(const vips::VImage& in_memory, size_t limit)
{
    const int bands = in_memory.bands();
    if (in_memory.format() != VIPS_FORMAT_UCHAR || bands < 1 || bands > 4)
        return false;
    const auto* pixels = static_cast<const unsigned char*>(in_memory.data());
    if (!pixels)
        return false;
    // Open addressing, at most half full. A value carries a 1 bit above its
    // bands, so that zero marks a free slot whatever the colours.
    const size_t slots = std::bit_ceil(2 * limit + 2);
    std::vector<uint64_t> table(slots, 0);
    size_t colours = 0;
    const size_t count = static_cast<size_t>(in_memory.width()) * static_cast<size_t>(in_memory.height());
    uint64_t previous = 0;
    for (size_t p = 0; p < count; ++p) {
        uint64_t value = 1;
        for (int b = 0; b < bands; ++b)
            value = value << 8 | pixels[p * static_cast<size_t>(bands) + static_cast<size_t>(b)];
        if (value == previous)
            continue;  // runs of one colour are most of a screenshot
        previous = value;
        size_t slot = static_cast<size_t>((value * 0x9E3779B97F4A7C15ull) >> 20) & (slots - 1);
        while (table[slot] != 0 && table[slot] != value)
            slot = (slot + 1) & (slots - 1);
        if (table[slot] == 0) {
            if (++colours > limit)
                return false;
            table[slot] = value;
        }
    }
    return true;
}

}  // namespace tobelin
