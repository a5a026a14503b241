// An animation encoded in pieces, side by side on several threads, and
// the pieces joined into one file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "processing/images/animation/animation_frames.h"
#include "processing/images/base/encoded_bytes.h"
#include "processing/images/base/image_format.h"
#include "processing/images/base/rewrite_settings.h"

namespace tobelin {

// A GIF or a WebP is cut; each piece's decoder composes every frame
// before its own, which costs a GIF decoder little. A WebP piece is read
// from a file of its own frames instead (see encode_in_pieces).
int animation_pieces(ImageFormat source_format, int frames, int threads, uint64_t out_pixels);

// Threads that may work on one animation's pieces at once: those it was
// given, or, when it was given one, one more from the run, which offers
// its idle threads the pieces of the animation it is still on.
int animation_threads(const RewriteSettings& settings);

// Threads that the pieces of an animation whose output takes at most
// `output_bytes` are cut for, by the same rule from the run's answer.
int animation_cut_threads(const RewriteSettings& settings, uint64_t output_bytes);

// The GIF and WebP encoders take one frame after another, each compressed
// against the one before: on its own, an animation keeps one core busy.
// Given more, its frames are cut into consecutive pieces, each decoded,
// scaled and encoded as an animation of its own on a thread of its own,
// and the files joined. Each piece's first frame is stored whole, which
// the join allows only where it is opaque; where one is not, the pieces
// stop, and the caller encodes the animation in one piece.
//
// Gives the joined file, or nothing when the pieces stopped or do not
// join; the copy of the source that they read (`whole_file`, one for every
// piece's decoder) goes before the join.
std::optional<EncodedBytes> encode_in_pieces(const Animation& a, std::shared_ptr<const std::string> whole_file,
                                             int pieces, const RewriteSettings& settings, ImageFormat out_format);

}  // namespace tobelin
