// Each output format's encoder, with the settings that the program gives it.
#pragma once

#include <optional>

#include <vips/vips8>

#include "processing/images/base/encoded_bytes.h"
#include "processing/images/base/image_format.h"
#include "processing/images/encoding/webp_encoder.h"

namespace tobelin {

// How far (RMS levels over a palette) the palette of an animation's frame
// may be from the one before, or the first frame's, for the frame to take
// that one instead of its own: libvips's default, and the one for an
// animation encoded in pieces. There the first frame of each piece gives
// the palette that the frames after it may take: by the default rule some
// frames took another photograph's and came out up to 3.5 dB worse than in
// one piece, by a rule of 2 one still 2.2 dB; by a rule of 1, frames that
// shared a palette in one piece made their own, which can dither worse
// (0.36 dB). At 1.5 no frame lost more than 0.1 dB (docs/performance.md).
inline constexpr double kGifPaletteReuseError = 3.0;
inline constexpr double kPiecedGifPaletteReuseError = 1.5;

// `image`, ready for the web (for_the_web), encoded as `format`; quality
// is given to JPEG, and to WebP with method 4; a WebP is coded as
// `webp_coding` says. Throws ImageError or vips::VError.
EncodedBytes encode(vips::VImage image, ImageFormat format, std::optional<int> quality,
                    WebpCoding webp_coding = WebpCoding::lossy,
                    double gif_palette_reuse_error = kGifPaletteReuseError);

}  // namespace tobelin
