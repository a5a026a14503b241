// One animation from pieces of it encoded side by side: consecutive runs of
// frames, each written by the encoder as a file of its own. The first piece
// gives the file its header (screen, loop count, colour profile,
// metadata); every later piece gives only its frames. A later piece must
// start with a whole, opaque frame, which then covers whatever the frames
// before it left on the canvas: the frames after it, differenced against
// it, show just what they show in their own piece.
//
// Only the container's blocks are walked, with every length checked
// against the bytes there are; no image data is decoded.
#pragma once

#include <string>
#include <vector>

#include "processing/images/base/image_error.h"

namespace tobelin {

// The pieces are sound files but cannot be joined as they are: a later
// piece starts with a frame that is not whole or not opaque.
class PiecesDoNotJoin : public ImageError {
public:
    using ImageError::ImageError;
};

// The pieces and the joined file are held at most once each: a GIF piece
// is let go once it is joined; a WebP's chunks are copied once, straight
// into the file. Throws PiecesDoNotJoin, or ImageError for a piece that is
// not a GIF (or WebP) animation of the first piece's size.
std::string join_gif_pieces(std::vector<std::string> pieces);
std::string join_webp_pieces(std::vector<std::string> pieces);

}  // namespace tobelin
