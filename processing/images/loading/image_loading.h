// Opening images: only the formats that the program also writes are ever
// decoded, each by its own loader, chosen from the file's first bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vips/vips8>

#include "processing/images/base/image_error.h"
#include "processing/images/base/image_format.h"

namespace tobelin {

// Starts libvips once per process: operation cache off, every loader blocked
// but the six that the program needs.
void start_image_library(const char* program_name = "tobelin");

// How a loader takes its decoder's warnings (see fail_level): strictly, as
// failures; or leniently, for a file whose strict reading failed on
// warnings about its header alone, which is then judged by what else its
// decoder reports. Only TIFF reads differently.
enum class Strictness { strict, lenient };

// A GIF's header is read by scanning the data of every frame: what its
// loader reports then is about pixels too.
constexpr bool header_reads_pixel_data(ImageFormat format)
{
    return format == ImageFormat::gif;
}

// Identifies the format from the first bytes; throws ImageError otherwise.
ImageFormat sniff_image_format(std::string_view bytes);

// Opens an encoded image from a copy of `bytes` (for BMP, its decoded
// pixels) that the image owns.
// `shrink` > 1 asks the loader for a reduced decode; only formats that can
// shrink on load accept it.
vips::VImage open_image(std::string_view bytes, ImageFormat format, int shrink = 1);

// An image file, opened by the loader of its format. The loader reads the
// file piece by piece as it decodes, so a large photo is never held in
// memory whole; only BMP is, and decoded whole at once into pixels that
// each BMP image owns.
class ImageFile {
public:
    // Reads the first bytes to learn the format; throws ImageError when the
    // file is none of the six, FileError when it cannot be read.
    explicit ImageFile(std::string path, Strictness strictness = Strictness::strict);

    ImageFormat format() const { return format_; }
    uint64_t size() const;  // in bytes, as the file is now

    // Each call reads the file anew, but for a GIF's whole_file; `shrink`
    // as for open_image. With `all_frames`, a GIF or WebP gives every
    // frame, composed, one below the other ("page-height" tells a frame's
    // height); otherwise the first.
    vips::VImage open(int shrink = 1, bool all_frames = false) const;

    // The whole file in memory: the copy that a decoder of this file (a
    // GIF's) holds now, or read anew. The pieces of an animation share it
    // (open_frames). Not for several threads at once.
    std::shared_ptr<const std::string> whole_file() const;

    // Frames [first, first + count) of a GIF or WebP whose whole file is
    // `bytes` (which must outlive the image), composed as they show in the
    // whole animation, one below the other.
    vips::VImage open_frames(const std::string& bytes, int first, int count) const;

    // As open, but a GIF's blocks are walked first (gif_block_fault), and
    // a BMP, which is decoded whole as it opens, is only sized from its
    // header: a picture that holds nothing stands in for it, so that its
    // job can hold its share of memory before it is decoded.
    vips::VImage open_header(bool all_frames = false) const;

private:
    // A frame count of 0 for the first picture alone, -1 for every frame.
    vips::VImage load(const vips::VSource& source, int shrink, int first_frame, int frame_count) const;

    std::string path_;
    ImageFormat format_;
    Strictness strictness_;
    mutable std::weak_ptr<const std::string> whole_file_;
};

// Image files that loaders hold now, open or read whole. A loader holds its
// file, and what it has read of it, until its image and all made from it
// are let go.
int image_files_held();

// Throws ImageError when width x height exceeds kMaxImagePixels.
void check_image_size(uint64_t width, uint64_t height);

}  // namespace tobelin
