#include "processing/images/encoding/web_metadata.h"

#include <algorithm>
#include <array>
#include <string>

#include "processing/images/encoding/iptc_credits.h"

namespace tobelin {
namespace {

using vips::VImage;

// libexif's names, as libvips gives them fields: IFD 0 is the picture's
// own, IFD 2 the camera's. libvips writes an EXIF block back from its
// blob less every tag whose field is gone, so removing a field drops the
// tag; the preview picture (IFD 1) goes with its own field.
constexpr std::array kKeptExif = {
    std::string_view("exif-ifd0-Orientation"),
    std::string_view("exif-ifd0-Artist"),
    std::string_view("exif-ifd0-Copyright"),
    std::string_view("exif-ifd0-Make"),
    std::string_view("exif-ifd0-Model"),
    std::string_view("exif-ifd2-DateTimeOriginal"),
    std::string_view("exif-ifd2-LensModel"),
    std::string_view("exif-ifd2-ExposureTime"),
    std::string_view("exif-ifd2-FNumber"),
    std::string_view("exif-ifd2-ISOSpeedRatings"),
    std::string_view("exif-ifd2-FocalLength"),
};

// PNG texts under the keywords that credit the author.
constexpr std::array kKeptPngTexts = {std::string_view("Author"), std::string_view("Copyright")};

bool is_kept_png_text(std::string_view name)
{
    // "png-comment-<n>-<keyword>"
    constexpr std::string_view prefix = "png-comment-";
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    return dash != std::string_view::npos &&
           std::ranges::find(kKeptPngTexts, name.substr(dash + 1)) != kKeptPngTexts.end();
}

std::string blob_of(const VImage& image, const char* field)
{
    size_t length = 0;
    const void* data = image.get_blob(field, &length);
    return std::string(static_cast<const char*>(data), length);
}

// Only JPEG and TIFF carry IPTC, each in its own form.
void keep_iptc_credits(VImage& image, ImageFormat out_format)
{
    const std::string credits = iptc_credits(blob_of(image, VIPS_META_IPTC_NAME));
    image.remove(VIPS_META_IPTC_NAME);
    if (credits.empty())
        return;
    std::string block;
    if (out_format == ImageFormat::jpeg)
        block = photoshop_iptc_block(credits);
    else if (out_format == ImageFormat::tiff)
        block = tiff_iptc_block(credits);
    else
        return;
    vips_image_set_blob_copy(image.get_image(), VIPS_META_IPTC_NAME, block.data(), block.size());
}

}  // namespace

bool keeps_metadata_field(std::string_view name)
{
    if (name.starts_with("exif-ifd"))
        return std::ranges::find(kKeptExif, name) != kKeptExif.end();
    if (name.starts_with("png-comment-"))
        return is_kept_png_text(name);
    return name != "jpeg-thumbnail-data" && name != VIPS_META_XMP_NAME &&
           name != VIPS_META_PHOTOSHOP_NAME && name != "gif-comment";
}

VImage for_the_web(VImage image, ImageFormat out_format)
{
    image = image.copy();
    gchar** names = vips_image_get_fields(image.get_image());
    for (gchar** name = names; *name; ++name)
        if (!keeps_metadata_field(*name))
            image.remove(*name);
    g_strfreev(names);
    if (image.get_typeof(VIPS_META_IPTC_NAME) != 0)
        keep_iptc_credits(image, out_format);
    return image;
}

}  // namespace tobelin
