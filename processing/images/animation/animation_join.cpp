#include "processing/images/animation/animation_join.h"

#include <cstdint>
#include <string_view>

#include "processing/images/base/byte_order.h"
#include "processing/images/formats/webp_container.h"

namespace tobelin {
namespace {

// Reads a piece front to back; every read is checked against its end.
class Reader {
public:
    Reader(std::string_view bytes, const char* kind) : bytes_(bytes), kind_(kind) {}

    bool at_end() const { return at_ == bytes_.size(); }
    size_t position() const { return at_; }

    std::string_view take(size_t count)
    {
        if (count > bytes_.size() - at_)
            throw ImageError(std::string(kind_) + " piece stops inside a block");
        std::string_view taken = bytes_.substr(at_, count);
        at_ += count;
        return taken;
    }
    uint8_t byte() { return static_cast<uint8_t>(take(1)[0]); }

private:
    std::string_view bytes_;
    const char* kind_;
    size_t at_ = 0;
};

// ---- GIF ----

size_t colour_table_bytes(uint8_t packed)
{
    return packed & 0x80 ? 3u << ((packed & 0x07) + 1) : 0;
}

// A chain of sub-blocks, up to and with its terminator.
std::string_view sub_blocks(Reader& in, std::string_view piece)
{
    const size_t start = in.position();
    for (uint8_t length = in.byte(); length != 0; length = in.byte())
        in.take(length);
    return piece.substr(start, in.position() - start);
}

struct GifScreen {
    std::string_view header;  // signature and screen descriptor
    std::string_view global_table;
    uint8_t table_bits = 0;   // the size field of the global table
};

GifScreen read_gif_screen(Reader& in)
{
    GifScreen screen;
    screen.header = in.take(13);
    if (screen.header.substr(0, 3) != "GIF")
        throw ImageError("GIF piece lacks its signature");
    const auto packed = static_cast<uint8_t>(screen.header[10]);
    screen.global_table = in.take(colour_table_bytes(packed));
    screen.table_bits = packed & 0x07;
    return screen;
}

// Appends the frames of a piece after the first: its extensions other than
// frame controls (the loop count, comments) are the first piece's to give,
// and its frames without a table of their own get its global one as theirs.
void append_gif_frames(std::string& out, std::string_view piece, std::string_view screen_size)
{
    Reader in(piece, "GIF");
    const GifScreen screen = read_gif_screen(in);
    if (screen.header.substr(6, 4) != screen_size)
        throw ImageError("GIF pieces differ in size");
    bool first_frame = true;
    // From the frame control before the coming frame: whether it has a
    // transparent colour, and whether it is to be cleared after it shows.
    // A decoder may clear a frame without a transparent colour to the
    // screen's background colour, whichever frames come before.
    bool transparent = false, cleared = false;
    for (;;) {
        const uint8_t kind = in.byte();
        if (kind == 0x3B)
            return;
        if (kind == 0x21) {
            const size_t start = in.position() - 1;
            const uint8_t label = in.byte();
            const std::string_view data = sub_blocks(in, piece);
            if (label == 0xF9) {
                if (data.size() != 6 || data[0] != 4)
                    throw ImageError("GIF piece has a malformed frame control");
                transparent = data[1] & 0x01;
                cleared = (data[1] >> 2 & 0x07) == 2;
                out += piece.substr(start, in.position() - start);
            } else if (label == 0x01) {
                throw ImageError("GIF piece holds a text block");
            }
        } else if (kind == 0x2C) {
            const std::string_view descriptor = in.take(9);
            const auto packed = static_cast<uint8_t>(descriptor[8]);
            if (first_frame && (transparent || cleared || little_endian(descriptor.substr(0, 4)) != 0 ||
                                descriptor.substr(4, 4) != screen_size))
                throw PiecesDoNotJoin("A GIF piece starts with a frame that is not whole and opaque");
            out += static_cast<char>(kind);
            if (packed & 0x80) {
                out += descriptor;
                out += in.take(colour_table_bytes(packed));
            } else {
                if (screen.global_table.empty())
                    throw ImageError("GIF piece has a frame without colours");
                out += descriptor.substr(0, 8);
                out += static_cast<char>((packed & 0x40) | 0x80 | screen.table_bits);
                out += screen.global_table;
            }
            out += in.take(1);  // the LZW code size
            out += sub_blocks(in, piece);
            first_frame = false;
            transparent = cleared = false;
        } else {
            throw ImageError("GIF piece holds a block of unknown kind");
        }
    }
}

// The first piece up to its trailer.
std::string_view gif_before_trailer(std::string_view piece)
{
    Reader in(piece, "GIF");
    read_gif_screen(in);
    for (;;) {
        const uint8_t kind = in.byte();
        if (kind == 0x3B)
            return piece.substr(0, in.position() - 1);
        if (kind == 0x21) {
            in.byte();
            sub_blocks(in, piece);
        } else if (kind == 0x2C) {
            const uint8_t packed = static_cast<uint8_t>(in.take(9)[8]);
            in.take(colour_table_bytes(packed) + 1);
            sub_blocks(in, piece);
        } else {
            throw ImageError("GIF piece holds a block of unknown kind");
        }
    }
}

}  // namespace

std::string join_gif_pieces(std::vector<std::string> pieces)
{
    if (pieces.empty())
        throw ImageError("No GIF pieces to join");
    size_t total = 0;
    for (const std::string& piece : pieces)
        total += piece.size();
    const size_t first_length = gif_before_trailer(pieces[0]).size();
    std::string out = std::move(pieces[0]);
    out.resize(first_length);
    out.reserve(total + 768 * pieces.size());  // and each piece's table, once more
    const std::string screen_size = out.substr(6, 4);
    for (size_t i = 1; i < pieces.size(); ++i) {
        append_gif_frames(out, pieces[i], screen_size);
        std::string().swap(pieces[i]);
    }
    out += '\x3B';
    return out;
}

std::string join_webp_pieces(std::vector<std::string> pieces)
{
    if (pieces.empty())
        throw ImageError("No WebP pieces to join");
    // The joined file's chunks, as views into the pieces, copied once into
    // the file at the end.
    const std::vector<WebpChunk> first = webp_chunks(pieces[0], "WebP piece");
    std::string vp8x(first[0].whole);
    const std::string_view canvas_size = first[0].payload.substr(4, 6);
    std::vector<std::string_view> head, frames, tail;
    for (const WebpChunk& chunk : first) {
        if (chunk.fourcc == "VP8X")
            continue;
        (chunk.fourcc == "ANMF" ? frames : frames.empty() ? head : tail).push_back(chunk.whole);
    }
    for (size_t i = 1; i < pieces.size(); ++i) {
        const std::vector<WebpChunk> chunks = webp_chunks(pieces[i], "WebP piece");
        if (chunks[0].payload.substr(4, 6) != canvas_size)
            throw ImageError("WebP pieces differ in size");
        vp8x[8] = static_cast<char>(vp8x[8] | (chunks[0].payload[0] & 0x10));  // alpha
        bool first_frame = true;
        for (const WebpChunk& chunk : chunks) {
            if (chunk.fourcc != "ANMF")
                continue;
            if (first_frame && !whole_and_opaque(chunk, canvas_size))
                throw PiecesDoNotJoin("A WebP piece starts with a frame that is not whole and opaque");
            first_frame = false;
            frames.push_back(chunk.whole);
        }
        if (first_frame)
            throw ImageError("WebP piece holds no frames");
    }
    std::vector<std::string_view> parts{vp8x};
    for (const std::vector<std::string_view>* group : {&head, &frames, &tail})
        parts.insert(parts.end(), group->begin(), group->end());
    return webp_file(parts);
}

}  // namespace tobelin
