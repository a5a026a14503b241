#include "processing/images/formats/gif_blocks.h"

#include <vector>

namespace tobelin {
namespace {

// Reads the file a buffer at a time; a GIF's blocks are at most 256 bytes.
class Bytes {
public:
    explicit Bytes(SourceFile& file) : file_(file), buffer_(64 * 1024) {}

    // The next byte, or -1 at the end of the file.
    int next()
    {
        if (at_ == size_) {
            size_ = file_.read(buffer_.data(), buffer_.size());
            at_ = 0;
            if (size_ == 0)
                return -1;
        }
        return static_cast<unsigned char>(buffer_[at_++]);
    }

    // Skips `count` bytes; false when the file ends first.
    bool skip(size_t count)
    {
        for (; count > 0; --count)
            if (next() < 0)
                return false;
        return true;
    }

    // A little-endian 16-bit number, or -1 at the end of the file.
    long next16()
    {
        const int low = next();
        const int high = next();
        return low < 0 || high < 0 ? -1 : low | high << 8;
    }

private:
    SourceFile& file_;
    std::vector<char> buffer_;
    size_t size_ = 0;
    size_t at_ = 0;
};

// Skips a chain of sub-blocks up to its terminator; false when the file
// ends first.
bool skip_sub_blocks(Bytes& bytes)
{
    for (int length = bytes.next(); length != 0; length = bytes.next())
        if (length < 0 || !bytes.skip(static_cast<size_t>(length)))
            return false;
    return true;
}

// The size of the colour table that a packed field announces, if any.
size_t colour_table_bytes(int packed)
{
    return packed & 0x80 ? 3u << ((packed & 0x07) + 1) : 0;
}

}  // namespace

std::optional<std::string> gif_block_fault(SourceFile& file)
{
    Bytes bytes(file);
    const auto cut = [](int frame) {
        return "GIF: the data stop short in frame " + std::to_string(frame);
    };
    // The signature and the screen's width and height, then its packed field.
    if (!bytes.skip(10))
        return cut(1);
    const int packed = bytes.next();
    if (packed < 0 || !bytes.skip(2 + colour_table_bytes(packed)))
        return cut(1);
    for (int frame = 1;;) {
        const int kind = bytes.next();
        if (kind == 0x3B)
            return std::nullopt;
        if (kind == 0x21) {
            if (bytes.next() < 0 || !skip_sub_blocks(bytes))
                return cut(frame);
        } else if (kind == 0x2C) {
            if (!bytes.skip(4))
                return cut(frame);
            const long width = bytes.next16();
            const long height = bytes.next16();
            const int frame_packed = bytes.next();
            if (frame_packed < 0)
                return cut(frame);
            if (width == 0 || height == 0)
                return "GIF: frame " + std::to_string(frame) + " has no size (" + std::to_string(width) +
                       "x" + std::to_string(height) + ")";
            // The colour table, the LZW code size and the image data.
            if (!bytes.skip(colour_table_bytes(frame_packed) + 1) || !skip_sub_blocks(bytes))
                return cut(frame);
            ++frame;
        } else if (kind < 0) {
            // Whole frames without the trailer: as whole as a JPEG that
            // lacks only its end marker.
            return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
}

}  // namespace tobelin
