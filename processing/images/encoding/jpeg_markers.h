// The marker segments that open a JPEG output before its pixels, exactly
// as libvips's own JPEG encoder writes them: the JFIF marker (which it
// leaves out where an EXIF block stands first) or the Adobe marker that
// tells decoders the colours, and the metadata that the web output keeps
// (EXIF in APP1, the ICC profile in APP2, IPTC in APP13).
#pragma once

#include <string>
#include <vector>

#include <vips/vips8>

namespace tobelin {

struct JpegMarker {
    int code;             // 0xE0 to 0xEF
    std::string payload;  // after the length
};

// The markers for `image`, an 8-bit picture of 1 (grey), 3 (sRGB) or 4
// (CMYK) bands whose metadata are already what the output keeps.
std::vector<JpegMarker> jpeg_markers(const vips::VImage& image);

// Sets the EXIF block's pixel width and height (the EXIF IFD's
// PixelXDimension and PixelYDimension, where it has them); a block that
// does not walk is left as it is.
void set_exif_dimensions(std::string& app1_payload, uint32_t width, uint32_t height);

}  // namespace tobelin
