// The console's words for a picture that could not be rewritten.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "processing/images/base/image_format.h"

namespace tobelin {

// The first line of a text, without the blanks around it.
std::string_view first_line(std::string_view text);

// True for libvips's count of a JPEG decoder's warnings ("read gave 2
// warnings"), which says that the decoder complained but not of what.
bool is_warning_count(std::string_view report);

// One line: the format's name, then the decoder's own words (their first
// line), in place of libvips's name for its loader ("tiff2vips: Read
// error at scanline 640; ..." becomes "TIFF: Read error at scanline 640; ...").
// An encoder's complaint keeps its own name.
std::string damage_line(ImageFormat format, std::string_view words);

// The words that tell most of what went wrong: libvips's error, unless it
// only says that writing failed, with the first report heard while pixels
// were decoded that names its fault; else that report; else whatever
// there is.
std::string telling_words(const std::vector<std::string>& pixel_reports, std::string_view error,
                          const std::vector<std::string>& header_reports);

}  // namespace tobelin
