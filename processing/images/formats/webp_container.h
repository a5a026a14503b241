// The chunks of an extended (VP8X) WebP file, walked without decoding any
// image data: every length is checked against the bytes there are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "processing/images/base/image_error.h"

namespace tobelin {

struct WebpChunk {
    std::string_view fourcc;
    std::string_view payload;
    std::string_view whole;  // header, payload and padding
};

// The file's chunks, VP8X first. `what` names the file in errors
// ("WebP piece", "WebP file"). Throws ImageError.
std::vector<WebpChunk> webp_chunks(std::string_view file, const std::string& what);

// Whether an animation frame (an ANMF chunk) covers the canvas from its
// corner and holds no alpha: it then hides whatever the frames before it
// left, and the canvas from it on is the same whatever came before.
bool whole_and_opaque(const WebpChunk& frame, std::string_view canvas_size);

// Whether every picture of a WebP file is coded lossless (VP8L): a
// simple file's one, an extended file's, or every frame of an animation.
// False for lossy data anywhere, and for a file whose chunks do not walk.
bool webp_is_lossless(std::string_view file);

// A WebP file of these chunks, in this order, after its RIFF header.
std::string webp_file(const std::vector<std::string_view>& parts);

// An animated WebP, cut where a frame is whole and opaque: each run of
// frames from such a frame on is a sound animation of its own, showing
// exactly what those frames show in the whole file.
class WebpAnimationCuts {
public:
    // Throws ImageError for a file that is not an extended WebP, or whose
    // frames' chunks do not walk. Holds views of `file`, which must
    // outlive it.
    explicit WebpAnimationCuts(std::string_view file);

    int frames() const { return static_cast<int>(frames_.size()); }
    // The frames a run may start on, in order; the first frame always.
    const std::vector<int>& starts() const { return starts_; }
    // Frames [first, end) with the file's other chunks, as a file of its
    // own; `first` must be one of starts().
    std::string run(int first, int end) const;
    // The bytes of frames [first, end) in the file.
    uint64_t frame_bytes(int first, int end) const;
    // For each of frames [first, end) composed from nothing, as run() gives
    // them: whether the canvas is opaque everywhere once it is drawn, as far
    // as the chunks tell. A lossless frame may hold alpha whatever its
    // header says, and counts as holding it.
    std::vector<bool> opaque_canvas(int first, int end) const;

private:
    std::string_view canvas_size_;  // as the VP8X chunk gives it
    std::vector<WebpChunk> head_, tail_;  // before and after the frames
    std::vector<WebpChunk> frames_;
    std::vector<bool> may_hold_alpha_;  // each frame's
    std::vector<int> starts_;
};

}  // namespace tobelin
