// Loading the image library (processing/images/image_plugin.h), when a run
// first meets an image, and calling it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "processing/images/image_plugin.h"

namespace tobelin {

// Loads the image library and starts libvips, once per process; throws
// ImageError when it cannot. Call it before any thread uses the two below.
void load_image_library();

// Decodes, scales and encodes the image file at `path` in memory and returns
// the encoded output; throws ImageError, FileError, vips::VError or
// std::bad_alloc on any failure.
EncodedBytes rewrite_image_file(const std::string& path, const RewriteSettings& settings);

// The outcome of one rewrite done in memory.
struct Rewritten {
    std::optional<EncodedBytes> bytes;  // set when the rewrite succeeded
    std::string failure;               // its description otherwise
    bool deferred = false;             // JobDeferred: neither
};

// rewrite_image_file with every failure turned into its description.
Rewritten rewrite_to_memory(const std::string& path, const RewriteSettings& settings);

// Frees what libvips keeps for the calling thread, before the thread ends.
void end_image_thread();

// Gives image jobs a memory budget of `bytes` instead of the program's, for
// measurements and tests; call it before any job starts.
void limit_image_memory(uint64_t bytes);

}  // namespace tobelin
