#include "processing/images/encoding/iptc_credits.h"

#include <cstdint>
#include <optional>

namespace tobelin {
namespace {

constexpr std::string_view kPhotoshopSignature{"Photoshop 3.0\0", 14};
constexpr uint16_t kIptcResource = 0x0404;

// Record and dataset numbers of what is kept: the envelope's character set,
// the application record's version, by-line, credit and copyright notice.
struct DatasetId {
    unsigned record, dataset;
    bool credits;
};
constexpr DatasetId kKept[] = {
    {1, 90, false}, {2, 0, false}, {2, 80, true}, {2, 110, true}, {2, 116, true},
};

uint32_t big_endian(std::string_view bytes, size_t at, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The IPTC datasets inside Photoshop's image resources, if there are any.
std::optional<std::string_view> iptc_resource(std::string_view blob)
{
    size_t at = kPhotoshopSignature.size();
    while (at + 12 <= blob.size() && blob.substr(at, 4) == "8BIM") {
        const uint32_t id = big_endian(blob, at + 4, 2);
        // The name: a length byte and its characters, padded to even.
        const size_t name_bytes = (1 + static_cast<unsigned char>(blob[at + 6]) + 1) & ~size_t{1};
        const size_t size_at = at + 6 + name_bytes;
        if (size_at + 4 > blob.size())
            return std::nullopt;
        const uint32_t size = big_endian(blob, size_at, 4);
        const size_t data_at = size_at + 4;
        if (size > blob.size() - data_at)
            return std::nullopt;
        if (id == kIptcResource)
            return blob.substr(data_at, size);
        at = data_at + ((size + 1) & ~uint32_t{1});
    }
    return std::nullopt;
}

}  // namespace

std::string iptc_credits(std::string_view blob)
{
    std::string_view datasets = blob;
    if (blob.starts_with(kPhotoshopSignature)) {
        const std::optional<std::string_view> resource = iptc_resource(blob);
        if (!resource)
            return {};
        datasets = *resource;
    }
    std::string kept;
    bool credits = false;
    size_t at = 0;
    // Each dataset: 0x1C, record, dataset, a 16-bit length. A length with its
    // top bit set is an extended one, which no kept dataset needs: its bytes
    // are counted and passed over.
    while (at + 5 <= datasets.size() && datasets[at] == 0x1C) {
        const unsigned record = static_cast<unsigned char>(datasets[at + 1]);
        const unsigned dataset = static_cast<unsigned char>(datasets[at + 2]);
        uint32_t length = big_endian(datasets, at + 3, 2);
        size_t header = 5;
        if (length & 0x8000) {
            const size_t count = length & 0x7FFF;
            if (count == 0 || count > 4 || at + 5 + count > datasets.size())
                return {};
            length = big_endian(datasets, at + 5, count);
            header += count;
        }
        if (length > datasets.size() - at - header)
            return {};
        for (const DatasetId& id : kKept)
            if (id.record == record && id.dataset == dataset && header == 5) {
                kept.append(datasets.substr(at, header + length));
                credits = credits || id.credits;
            }
        at += header + length;
    }
    return credits ? kept : std::string();
}

std::string photoshop_iptc_block(std::string_view datasets)
{
    std::string block(kPhotoshopSignature);
    const auto size = static_cast<uint32_t>(datasets.size());
    block += "8BIM";
    block += {static_cast<char>(kIptcResource >> 8), static_cast<char>(kIptcResource & 0xFF)};
    block += std::string(2, '\0');  // an empty name, padded to even
    for (int shift : {24, 16, 8, 0})
        block += static_cast<char>(size >> shift & 0xFF);
    block += datasets;
    if (datasets.size() % 2)
        block += '\0';
    return block;
}

std::string tiff_iptc_block(std::string_view datasets)
{
    std::string block(datasets);
    block.resize((block.size() + 3) & ~size_t{3}, '\0');
    return block;
}

}  // namespace tobelin
