// What an output carries beside its pixels: what the picture needs to look
// right (its colour profile, its orientation) and what credits its author
// and tells how it was taken. Everything else a camera or an editor left
// in the source goes: the maker's notes, the embedded preview, serial
// numbers, the owner's name, the image's unique ID, the location, XMP.
#pragma once

#include <string_view>

#include <vips/vips8>

#include "processing/images/base/image_format.h"

namespace tobelin {

// Whether the libvips field `name` (an EXIF tag "exif-ifd0-Make", a PNG
// text "png-comment-0-Author") is one that an output keeps.
bool keeps_metadata_field(std::string_view name);

// A copy of `image` whose metadata are only what the web output keeps, in
// the form that the encoder of `out_format` writes.
vips::VImage for_the_web(vips::VImage image, ImageFormat out_format);

}  // namespace tobelin
