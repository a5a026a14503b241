#include "processing/memory_budget.h"

#include <string>

namespace tobelin {

uint64_t estimated_job_bytes(const ImageShape& s)
{
    const uint64_t in_pixels = s.width * s.height;
    const uint64_t out_pixels = s.out_width * s.out_height;
    uint64_t bytes = 0;
    // Decoders that hold the whole picture: progressive JPEG (its DCT
    // coefficients, two bytes a sample), interlaced PNG, and the formats
    // whose loaders only decode whole frames.
    if (s.format == ImageFormat::jpeg && s.progressive)
        bytes += in_pixels * static_cast<uint64_t>(s.bands) * 2;
    else if (s.format == ImageFormat::png && s.interlaced)
        bytes += in_pixels * static_cast<uint64_t>(s.bands * s.sample_bytes);
    else
        bytes += in_pixels * static_cast<uint64_t>(traits_of(s.format).whole_decode_bytes);
    // Encoders that hold the whole picture, with our decoded copy of it.
    if (traits_of(s.out_format).encodes_whole)
        bytes += out_pixels * (4 + static_cast<uint64_t>(s.bands * s.sample_bytes));
    // The encoded output waits in memory until it is written: at most about
    // the raw pixels.
    bytes += out_pixels * static_cast<uint64_t>(s.bands * s.sample_bytes);
    return bytes;
}

void MemoryBudget::acquire(uint64_t bytes)
{
    if (bytes > capacity_)
        throw ImageError("The image would need " + std::to_string(bytes >> 20) +
                         " MiB of memory, more than the budget of " +
                         std::to_string(capacity_ >> 20) + " MiB");
    std::unique_lock lock(mutex_);
    ++waiting_;
    freed_.wait(lock, [&] { return held_ + bytes <= capacity_; });
    --waiting_;
    held_ += bytes;
}

void MemoryBudget::release(uint64_t bytes)
{
    {
        std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    freed_.notify_all();
}

uint64_t MemoryBudget::held() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

int MemoryBudget::waiting() const
{
    std::lock_guard lock(mutex_);
    return waiting_;
}

}  // namespace tobelin
