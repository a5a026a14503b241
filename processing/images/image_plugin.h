// What the image library (libtobelin_images) hands over to the program that
// loads it, and the types that cross between them. The image code, libvips
// and the hundred libraries under it, is a library of its own so that the
// window, and a run of plain copies, start without waiting for it.
#pragma once

#include <cstdint>
#include <string>

#include "processing/images/base/encoded_bytes.h"
#include "processing/images/base/image_error.h"
#include "processing/images/base/image_format.h"
#include "processing/images/base/rewrite_settings.h"

namespace tobelin {

// What the library hands over when loaded.
struct ImageFunctions {
    void (*start)();
    EncodedBytes (*rewrite_file)(const std::string& path, const RewriteSettings& settings);
    void (*end_thread)();
    void (*limit_memory)(uint64_t bytes);
};

}  // namespace tobelin

extern "C" const tobelin::ImageFunctions* tobelin_image_functions();
