// The image code, libvips and the hundred libraries under it, is a library of
// its own (libtobelin_images.so), loaded when a run first meets an image:
// the window, and a run of plain copies, start without waiting for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "processing/image_format.h"

namespace tobelin {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Encoded output in the pieces, up to a mebibyte each, that the encoder
// wrote: one string grown to hold it would need room for it twice while it
// grows.
struct EncodedBytes {
    std::vector<std::string> pieces;
    // The output's share of the image memory budget, given back when the
    // bytes go: other jobs wait while they are held.
    std::shared_ptr<void> reservation;

    size_t size() const
    {
        size_t total = 0;
        for (const std::string& piece : pieces)
            total += piece.size();
        return total;
    }
    std::string joined() const
    {
        std::string all;
        for (const std::string& piece : pieces)
            all += piece;
        return all;
    }
};

struct RewriteSettings {
    // The output's format, from its extension; none when the extension
    // names no format, and the rewrite then fails.
    std::optional<ImageFormat> format;
    std::optional<int> target_width;
    // Given to JPEG, and to WebP made by the WebP choice (which also sets
    // method 4); every other encoder keeps its defaults.
    std::optional<int> quality;
    // Threads that compute this image's pixels: one, unless fewer images
    // are left than cores and the others would idle.
    int threads = 1;
    // For a job ahead of its turn, whose output would wait in memory: asked,
    // once the header tells it, for room for at most this many bytes of
    // output; when it answers no, the job is deferred (JobDeferred) before
    // anything is decoded.
    std::function<bool(uint64_t output_bytes)> claim_output_room = {};
};

// A job ahead of its turn whose output would not fit beside what waits.
class JobDeferred : public std::runtime_error {
public:
    JobDeferred() : std::runtime_error("deferred to its turn") {}
};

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

// What the library hands over when loaded.
struct ImageFunctions {
    void (*start)();
    EncodedBytes (*rewrite_file)(const std::string& path, const RewriteSettings& settings);
    void (*end_thread)();
    void (*limit_memory)(uint64_t bytes);
};

}  // namespace tobelin

extern "C" const tobelin::ImageFunctions* tobelin_image_functions();
