// The block structure of a GIF, walked before it is decoded. The GIF
// decoder under libvips draws what it has and says nothing of a frame with
// no size, or of a file that stops inside a later frame; its blocks show
// both. Only the blocks are walked: their lengths are read and their data
// skipped, nothing is decoded.
#pragma once

#include <optional>
#include <string>

#include "processing/files/file_io.h"

namespace tobelin {

// What is wrong with the GIF's blocks ("GIF: frame 2 has no size (0x0)",
// "GIF: the data stop short in frame 3"), or nothing when every frame has a
// size and the file does not stop inside a block. Bytes after the
// trailer, a missing trailer after whole frames, and blocks of a kind that
// GIF does not define are left to the decoder. Throws FileError when the
// file cannot be read.
std::optional<std::string> gif_block_fault(SourceFile& file);

}  // namespace tobelin
