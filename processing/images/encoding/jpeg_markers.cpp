#include "processing/images/encoding/jpeg_markers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "processing/images/base/byte_order.h"

namespace tobelin {
namespace {

using vips::VImage;

// The fields every image has, which are no metadata.
constexpr std::array<std::string_view, 12> kBuiltInFields = {
    "width", "height", "bands", "format", "coding", "interpretation",
    "xoffset", "yoffset", "xres", "yres", "filename", "mode"};

bool is_built_in(std::string_view name)
{
    for (std::string_view field : kBuiltInFields)
        if (name == field)
            return true;
    return false;
}

// A picture of one pixel with `image`'s layout, resolution and metadata:
// libvips encodes it in no time, and its header is the one it would give
// `image` but for the size in the EXIF block.
VImage header_stand_in(const VImage& image)
{
    VImage tiny = VImage::black(1, 1, VImage::option()->set("bands", image.bands()))
                      .cast(VIPS_FORMAT_UCHAR)
                      .copy(VImage::option()
                                ->set("interpretation", image.interpretation())
                                ->set("xres", image.xres())
                                ->set("yres", image.yres()));
    // Setting the EXIF block parses it into fields again, every tag of it:
    // the block first, then the image's fields, then away with the fields
    // that the image does not have, whose tags the encoder then drops.
    const auto copy_field = [&](const char* name) {
        GValue value{};
        if (vips_image_get(image.get_image(), name, &value) == 0) {
            vips_image_set(tiny.get_image(), name, &value);
            g_value_unset(&value);
        }
    };
    if (image.get_typeof(VIPS_META_EXIF_NAME) != 0)
        copy_field(VIPS_META_EXIF_NAME);
    gchar** names = vips_image_get_fields(image.get_image());
    for (gchar** name = names; *name; ++name)
        if (!is_built_in(*name) && std::string_view(*name) != VIPS_META_EXIF_NAME)
            copy_field(*name);
    g_strfreev(names);
    names = vips_image_get_fields(tiny.get_image());
    for (gchar** name = names; *name; ++name)
        if (!is_built_in(*name) && image.get_typeof(*name) == 0)
            tiny.remove(*name);
    g_strfreev(names);
    return tiny;
}

void write_number(std::string& bytes, size_t offset, size_t length, uint32_t value, bool big_endian)
{
    for (size_t i = 0; i < length; ++i) {
        const size_t at = big_endian ? offset + length - 1 - i : offset + i;
        bytes[at] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
}

}  // namespace

void set_exif_dimensions(std::string& payload, uint32_t width, uint32_t height)
{
    constexpr std::string_view kExif("Exif\0\0", 6);
    if (!std::string_view(payload).starts_with(kExif) || payload.size() < kExif.size() + 8)
        return;
    const size_t tiff = kExif.size();
    const std::string_view order = std::string_view(payload).substr(tiff, 2);
    if (order != "II" && order != "MM")
        return;
    const bool big = order == "MM";
    const auto number = [&](size_t offset, size_t length) -> std::optional<uint32_t> {
        if (offset > payload.size() || payload.size() - offset < length)
            return std::nullopt;
        const std::string_view bytes = std::string_view(payload).substr(offset, length);
        return big ? big_endian(bytes) : little_endian(bytes);
    };
    // Each IFD: a count of 12-byte entries (tag, type, count, value).
    const auto find_entry = [&](uint32_t ifd, uint16_t tag) -> std::optional<size_t> {
        const std::optional<uint32_t> entries = number(tiff + ifd, 2);
        if (!entries)
            return std::nullopt;
        for (uint32_t i = 0; i < *entries; ++i) {
            const size_t entry = tiff + ifd + 2 + size_t{12} * i;
            const std::optional<uint32_t> entry_tag = number(entry, 2);
            if (!entry_tag || !number(entry + 8, 4))
                return std::nullopt;
            if (*entry_tag == tag)
                return entry;
        }
        return std::nullopt;
    };
    const std::optional<uint32_t> ifd0 = number(tiff + 4, 4);
    if (!ifd0)
        return;
    const std::optional<size_t> exif_pointer = find_entry(*ifd0, 0x8769);
    if (!exif_pointer)
        return;
    const uint32_t exif_ifd = *number(*exif_pointer + 8, 4);
    for (const auto& [tag, value] : {std::pair<uint16_t, uint32_t>{0xA002, width}, {0xA003, height}}) {
        const std::optional<size_t> entry = find_entry(exif_ifd, tag);
        if (!entry || number(*entry + 4, 4) != 1u)
            continue;
        // A LONG holds any size; a SHORT sits in the same four bytes.
        write_number(payload, *entry + 2, 2, 4, big);
        write_number(payload, *entry + 8, 4, value, big);
    }
}

std::vector<JpegMarker> jpeg_markers(const VImage& image)
{
    void* buffer = nullptr;
    size_t length = 0;
    if (vips_jpegsave_buffer(header_stand_in(image).get_image(), &buffer, &length, nullptr) != 0)
        throw vips::VError();
    const std::string bytes(static_cast<const char*>(buffer), length);
    g_free(buffer);
    std::vector<JpegMarker> markers;
    // SOI, then segments up to the first that is not an APPn.
    size_t at = 2;
    while (at + 4 <= bytes.size() && static_cast<uint8_t>(bytes[at]) == 0xFF) {
        const int code = static_cast<uint8_t>(bytes[at + 1]);
        const size_t segment = big_endian(std::string_view(bytes).substr(at + 2, 2));
        if (code < 0xE0 || code > 0xEF || segment < 2 || at + 2 + segment > bytes.size())
            break;
        markers.push_back({code, bytes.substr(at + 4, segment - 2)});
        at += 2 + segment;
    }
    for (JpegMarker& marker : markers)
        if (marker.code == 0xE1)
            set_exif_dimensions(marker.payload, static_cast<uint32_t>(image.width()),
                                static_cast<uint32_t>(image.height()));
    return markers;
}

}  // namespace tobelin
