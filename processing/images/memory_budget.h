// The memory that image jobs may hold at once. Each job asks for what its
// image will need at most; when jobs together would exceed the budget, the
// later ones wait; a job that alone would exceed it is refused.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "processing/images/base/image_format.h"

namespace tobelin {

// What an image job holds at most, from what its header says.
struct ImageShape {
    ImageFormat format;
    uint64_t width, height;   // as decoded
    int bands;
    int sample_bytes;         // 1, 2 or 4
    bool progressive;         // JPEG, decoded all at once
    bool interlaced;          // PNG, decoded all at once
    uint64_t out_width, out_height;
    ImageFormat out_format;
    // An animation: its frames lie one below the other in `height` and
    // `out_height`.
    int frames = 1;
    uint64_t file_bytes = 0;  // what a decoder that reads it whole holds
    int threads = 1;  // that compute the picture, each with rows of its own
};
uint64_t estimated_job_bytes(const ImageShape& shape);
// Of that, the encoded output, which outlives the job until it is written.
uint64_t estimated_output_bytes(const ImageShape& shape);

class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t capacity) : capacity_(capacity) {}

    // Only while nothing is held.
    void set_capacity(uint64_t capacity);

    // Waits until `bytes` fit beside what other jobs hold, then holds them;
    // throws ImageError when they exceed the whole budget.
    void acquire(uint64_t bytes);
    void release(uint64_t bytes);

    uint64_t held() const;
    uint64_t peak() const;  // the most held at once so far
    int waiting() const;    // jobs waiting for room now

private:
    uint64_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    uint64_t held_ = 0;
    uint64_t peak_ = 0;
    int waiting_ = 0;
};

// Holds a share of a budget for one scope.
class BudgetShare {
public:
    BudgetShare(MemoryBudget& budget, uint64_t bytes) : budget_(budget), bytes_(bytes)
    {
        budget_.acquire(bytes_);
    }
    ~BudgetShare() { budget_.release(bytes_); }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

    // Keeps `bytes` of the share (at most all of it) held until the
    // returned token goes, and gives the rest back now; this share is then
    // empty.
    std::shared_ptr<void> hand_over(uint64_t bytes);

private:
    MemoryBudget& budget_;
    uint64_t bytes_;
};

}  // namespace tobelin
