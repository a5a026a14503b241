// An animation's frames, each cut from the decoded frames, scaled on its
// own and handed to the encoder one after another.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include <vips/vips8>

#include "processing/images/base/encoded_bytes.h"
#include "processing/images/base/image_format.h"
#include "processing/images/base/rewrite_settings.h"
#include "processing/images/encoding/encoders.h"
#include "processing/images/loading/image_loading.h"

namespace tobelin {

// An animation of `frames` frames of width x frame_height, to become
// frames of out_width x out_frame_height.
struct Animation {
    const ImageFile& file;
    int frames;
    int width, frame_height;
    int out_width, out_frame_height;
    std::optional<std::vector<int>> delays;
    // A WebP output whose source was not coded lossy (source_coded_lossy),
    // which its first frame may then have coded lossless (animation_coding).
    bool may_be_lossless;
};

// Frames [first, end) of the animation, which `source` holds from `first`
// on, as an animation of their own; nothing when `first_frame_made`
// refuses the first of them. `known_opaque[i]`: frame first + i is known
// to be opaque (see output_frame).
EncodedBytes encode_frames(const Animation& a, const vips::VImage& source, int first, int end,
                           const RewriteSettings& settings, ImageFormat out_format,
                           const std::function<bool(const vips::VImage&)>& first_frame_made,
                           const std::atomic<bool>* given_up = nullptr,
                           double gif_palette_reuse_error = kGifPaletteReuseError,
                           std::vector<bool> known_opaque = {});

}  // namespace tobelin
