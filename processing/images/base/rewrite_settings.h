// What one rewrite is asked to make, as the run gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "processing/images/base/image_format.h"

namespace tobelin {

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
    // Asked, once the header tells the most bytes an animation's output may
    // take, for the threads its pieces are cut for; unset: `threads`. The
    // run answers from its list alone, so that where an animation is cut,
    // and so its bytes, never hangs on how many images were left when it
    // started.
    std::function<int(uint64_t output_bytes)> cut_threads = {};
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

}  // namespace tobelin
