// The author's credits out of an IPTC block, and nothing else of it. libvips
// hands IPTC over as one opaque blob: a JPEG's APP13 payload (Photoshop's
// image resources, the IPTC data in resource 0x0404) or a TIFF's bare IPTC
// datasets. Only lengths are walked; no value is interpreted.
#pragma once

#include <string>
#include <string_view>

namespace tobelin {

// The datasets that credit the author (by-line, credit, copyright notice),
// with the record version and character set that tell how to read them, as
// bare IPTC datasets; empty when the block credits no one. A block that
// does not hold together gives nothing.
std::string iptc_credits(std::string_view blob);

// Bare datasets wrapped as a JPEG's APP13 payload.
std::string photoshop_iptc_block(std::string_view datasets);

// Bare datasets padded with zeros to whole 32-bit words, as a TIFF's
// IPTC tag counts them.
std::string tiff_iptc_block(std::string_view datasets);

}  // namespace tobelin
