// WebP as the program writes it: lossy, or lossless where that is no
// heavier, for stills and animations alike.
#pragma once

#include <optional>

#include <vips/vips8>

#include "processing/images/base/encoded_bytes.h"

namespace tobelin {

// How a WebP is coded: lossy; lossless; or, for a still, lossy and, where
// it has few colours (lossless_trial.h), lossless too, and the lossless
// file kept when it is no heavier.
enum class WebpCoding { lossy, lossless, lighter };

// The coding of an animation whose source was not coded lossy, from its
// first frame, in memory: lossless when that frame alone comes out no
// heavier lossless. An animation is coded one way throughout: libwebp's own
// choice frame by frame (its mixed mode) was measured to change the pixels
// of lossless frames next to the parts that changed.
WebpCoding animation_coding(const vips::VImage& first_frame, std::optional<int> quality);

// `image` (ready for the web; an animation's frames one below the other)
// as WebP. `quality` comes from the WebP choice, which also sets method 4;
// without it (a WebP that stays one) the encoder's default quality holds.
// An animation takes `lighter` as lossy. Throws vips::VError.
EncodedBytes encode_webp(vips::VImage image, std::optional<int> quality, WebpCoding coding);

}  // namespace tobelin
