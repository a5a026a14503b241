#include "processing/images/memory_budget.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "processing/images/animation/frame_stream.h"
#include "processing/images/base/image_error.h"
#include "processing/images/base/image_limits.h"
#include "processing/images/encoding/lossless_trial.h"

namespace tobelin {

namespace {

constexpr uint64_t kTiffStripLimit = 50 << 20;

// A streaming pipeline holds whole rows: the loader's strips, the scaler's
// windows and the encoder's, in and out, up to float samples. Measured:
// about 350 rows of a 12500-wide picture for one thread, 35 more for each
// further thread; this allows for half again.
uint64_t streaming_bytes(uint64_t width, uint64_t out_width, uint64_t bands, int threads)
{
    return (width + out_width) * bands * 4 * (384 + 128 * static_cast<uint64_t>(threads));
}

// A WebP from a source not coded lossy may be encoded lossless too, from
// a copy of its pixels in memory, while the lossy file waits
// (kLosslessTrialBytes). A WebP source counts, as its coding is not read
// here.
uint64_t lossless_trial_bytes(const ImageShape& s, uint64_t out_pixels)
{
    const bool may_try = s.out_format == ImageFormat::webp && s.format != ImageFormat::jpeg &&
                         lossless_trial_fits(out_pixels);
    return may_try ? out_pixels * kLosslessTrialBytes : 0;
}

// An animation is decoded a frame at a time, from the whole file in memory;
// its frames are scaled one by one into memory, a few ahead of the encoder.
// Cut into pieces, `threads` of them are decoded, scaled and encoded at
// once from the one copy of the file, and their files are held until they
// are joined.
uint64_t estimated_animation_bytes(const ImageShape& s)
{
    const uint64_t frames = static_cast<uint64_t>(s.frames);
    const uint64_t in_frame = s.width * s.height / frames;
    const uint64_t out_frame = s.out_width * s.out_height / frames;
    const uint64_t out_pixels = s.out_width * s.out_height;
    const uint64_t pieces = static_cast<uint64_t>(std::max(1, s.threads));
    // The decoder's canvas and the frame it composes onto (RGBA), and the
    // rows that scaling one frame holds.
    uint64_t piece = 2 * in_frame * 4 + streaming_bytes(s.width, s.out_width, 4, 1);
    // Scaled frames waiting for the encoder, and the one it reads.
    piece += static_cast<uint64_t>(kFramesAhead + 2) * out_frame * 4;
    uint64_t shared = s.file_bytes;
    // A WebP's pieces are read from files of their own frames, cut from it:
    // at most the file once more.
    if (s.format == ImageFormat::webp && pieces > 1)
        shared += s.file_bytes;
    if (s.out_format == ImageFormat::gif) {
        // Per frame: the encoder's RGBA frame, the one before, the palette
        // indices, and libimagequant's float copy. The output: LZW codes of
        // up to 12 bits for each 8-bit index.
        piece += out_frame * (4 + 4 + 1 + 16);
    } else {
        // The WebP encoder takes the whole animation at once, builds each
        // frame on a canvas of its own, and encodes it as a still.
        shared += out_pixels * 4;
        // It may try each frame lossless too.
        piece += 2 * out_frame * 4 + out_frame * static_cast<uint64_t>(traits_of(ImageFormat::webp).whole_encode_bytes) +
                 lossless_trial_bytes(s, out_frame);
    }
    // The pieces' files and the joined one.
    const uint64_t output = estimated_output_bytes(s) * (pieces > 1 ? 2 : 1);
    return shared + piece * pieces + output;
}

}  // namespace

uint64_t estimated_job_bytes(const ImageShape& s)
{
    if (s.frames > 1)
        return estimated_animation_bytes(s);
    const uint64_t in_pixels = s.width * s.height;
    const uint64_t out_pixels = s.out_width * s.out_height;
    const uint64_t bands = static_cast<uint64_t>(s.bands);
    uint64_t bytes = streaming_bytes(s.width, s.out_width, bands, s.threads);
    // Decoders that hold the whole picture: progressive JPEG (its DCT
    // coefficients, two bytes a sample), interlaced PNG, and the formats
    // whose loaders only decode whole frames.
    if (s.format == ImageFormat::jpeg && s.progressive)
        bytes += in_pixels * bands * 2;
    else if (s.format == ImageFormat::png && s.interlaced)
        bytes += in_pixels * bands * static_cast<uint64_t>(s.sample_bytes);
    else
        bytes += in_pixels * static_cast<uint64_t>(traits_of(s.format).whole_decode_bytes);
    // The GIF decoder works on the whole file in memory.
    if (s.format == ImageFormat::gif)
        bytes += s.file_bytes;
    // libtiff decodes a strip or tile whole, and a TIFF may hold its
    // picture in one; libvips refuses to let it take more than 50 MiB.
    if (s.format == ImageFormat::tiff)
        bytes += std::min(in_pixels * bands * static_cast<uint64_t>(s.sample_bytes), kTiffStripLimit);
    // Encoders that hold the whole picture.
    bytes += out_pixels * static_cast<uint64_t>(traits_of(s.out_format).whole_encode_bytes);
    bytes += lossless_trial_bytes(s, out_pixels);
    // jpegli holds a small JPEG's coefficients, and their Huffman symbols,
    // for its progressive scans and optimised tables: 6 bytes a sample, of
    // which a JPEG stores one for grey, three for colour at full
    // resolution, four for CMYK.
    if (s.out_format == ImageFormat::jpeg && out_pixels <= kOptimisedJpegPixels)
        bytes += out_pixels * kHeldJpegSampleBytes * static_cast<uint64_t>(s.bands <= 2 ? 1 : std::min(s.bands, 4));
    // A small PNG with alpha is held whole and encoded twice.
    const uint64_t out_raw = out_pixels * bands * static_cast<uint64_t>(s.sample_bytes);
    if (s.out_format == ImageFormat::png && png_tried_both_ways(s.bands, out_raw))
        bytes += out_raw + estimated_output_bytes(s);
    return bytes + estimated_output_bytes(s);
}

uint64_t estimated_output_bytes(const ImageShape& s)
{
    const uint64_t out_pixels = s.out_width * s.out_height;
    if (s.frames > 1)
        return s.out_format == ImageFormat::gif ? out_pixels * 3 / 2 : out_pixels * 4;
    // At most about the raw pixels: PNG adds a filter byte a row, deflate
    // a little on what it cannot compress; the last piece of the output is
    // a whole mebibyte.
    const uint64_t raw = out_pixels * static_cast<uint64_t>(s.bands * s.sample_bytes);
    return raw + raw / 64 + (uint64_t{1} << 20);
}

void MemoryBudget::set_capacity(uint64_t capacity)
{
    std::lock_guard lock(mutex_);
    if (held_ != 0)
        throw std::logic_error("The memory budget changed while jobs held it");
    capacity_ = capacity;
}

void MemoryBudget::acquire(uint64_t bytes)
{
    std::unique_lock lock(mutex_);
    if (bytes > capacity_)
        throw ImageError("The image would need " + std::to_string(bytes >> 20) +
                         " MiB of memory, more than the budget of " +
                         std::to_string(capacity_ >> 20) + " MiB");
    ++waiting_;
    freed_.wait(lock, [&] { return held_ + bytes <= capacity_; });
    --waiting_;
    held_ += bytes;
    peak_ = std::max(peak_, held_);
}

void MemoryBudget::release(uint64_t bytes)
{
    {
        std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    freed_.notify_all();
}

std::shared_ptr<void> BudgetShare::hand_over(uint64_t bytes)
{
    bytes = std::min(bytes, bytes_);
    budget_.release(bytes_ - bytes);
    bytes_ = 0;
    MemoryBudget* budget = &budget_;
    return std::shared_ptr<void>(nullptr, [budget, bytes](void*) { budget->release(bytes); });
}

uint64_t MemoryBudget::held() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

uint64_t MemoryBudget::peak() const
{
    std::lock_guard lock(mutex_);
    return peak_;
}

int MemoryBudget::waiting() const
{
    std::lock_guard lock(mutex_);
    return waiting_;
}

}  // namespace tobelin
