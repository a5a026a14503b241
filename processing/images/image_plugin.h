// What the image library (libtobelin_images) hands over to the program that
// loads it, and the types that cross between them. The image code, libvips
// and the hundred libraries under it, is a library of its own so that the
// window, and a run of plain copies, start without waiting for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "processing/images/image_format.h"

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
    // For a job whose work comes in pieces (an animation's frames): offers
    // `work`, which takes pieces until none are left, to the run's threads
    // that have nothing else to do. The offer stands until the returned
    // handle goes, which waits for the threads still inside `work`.
    std::function<std::shared_ptr<void>(std::function<void()> work)> offer_work = {};
};

// A job ahead of its turn whose output would not fit beside what waits.
class JobDeferred : public std::runtime_error {
public:
    JobDeferred() : std::runtime_error("deferred to its turn") {}
};

// What the library hands over when loaded.
struct ImageFunctions {
    void (*start)();
    EncodedBytes (*rewrite_file)(const std::string& path, const RewriteSettings& settings);
    void (*end_thread)();
    void (*limit_memory)(uint64_t bytes);
};

}  // namespace tobelin

extern "C" const tobelin::ImageFunctions* tobelin_image_functions();
