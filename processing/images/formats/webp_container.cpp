/*
 * Splits a WebP file into views of its chunks and reassembles chosen ones into new files, without
 * copying or decoding pixels until webp_file joins the parts. webp_chunks checks the outer header
 * and read_chunks walks what follows, as it also does for the chunks nested in an ANMF payload
 * after its 16 header bytes. WebpAnimationCuts sorts the chunks once, in its constructor, into
 * head, frames and tail, noting where a run may start; its other methods only read those lists.
 * The views point into the caller's bytes, so those must stay alive.
 */
#include "processing/images/formats/webp_container.h"

#include <algorithm>
#include <cstdint>

#include "processing/images/base/byte_order.h"

namespace tobelin {
namespace {

std::vector<WebpChunk> read_chunks(std::string_view bytes, const std::string& what)
{
    std::vector<WebpChunk> chunks;
    size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            throw ImageError(what + " stops inside a chunk");
        WebpChunk chunk;
        chunk.fourcc = bytes.substr(at, 4);
        const uint32_t size = little_endian(bytes.substr(at + 4, 4));
        // Compared with the bytes left after the 8-byte header, so substr below cannot quietly
        // return a shorter payload. A size equal to what is left still passes.
        if (size > bytes.size() - at - 8)
            throw ImageError(what + " stops inside a chunk");
        chunk.payload = bytes.substr(at + 8, size);
        // The padding byte of an odd chunk may be missing at the very end.
        const size_t next = std::min(bytes.size(), at + 8 + size + size % 2);
        // Header and padding stay in, so the view can be written out again as it is: a 5-byte
        // payload gives 8 + 5 + 1 = 14 bytes.
        chunk.whole = bytes.substr(at, next - at);
        chunks.push_back(chunk);
        at = next;
    }
    return chunks;
}

// The frame's offset, then its size, as the canvas's is given.
bool covers_canvas(const WebpChunk& frame, std::string_view canvas_size)
{
    return frame.payload.size() >= 16 && frame.payload.substr(0, 6) == std::string_view("\0\0\0\0\0\0", 6) &&
           frame.payload.substr(6, 6) == canvas_size;
}

// Lossy data holds alpha only in an ALPH chunk; lossless data always may.
bool may_hold_alpha(const WebpChunk& frame)
{
    // Too short for the frame header, so nothing rules alpha out; the cautious answer is yes.
    if (frame.payload.size() < 16)
        return true;
    bool lossy = false;
    for (const WebpChunk& data : read_chunks(frame.payload.substr(16), "WebP frame")) {
        if (data.fourcc == "ALPH" || data.fourcc == "VP8L")
            return true;
        lossy = lossy || data.fourcc == "VP8 ";
    }
    // A frame with no image chunk at all also counts as one that may hold alpha.
    return !lossy;
}

}  // namespace

std::vector<WebpChunk> webp_chunks(std::string_view file, const std::string& what)
{
    if (file.size() < 12 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WEBP")
        throw ImageError(what + " lacks its signature");
    // The RIFF size leaves out its own 8-byte header. The length check above keeps the subtraction
    // from wrapping.
    if (little_endian(file.substr(4, 4)) != file.size() - 8)
        throw ImageError(what + "'s size is not its length");
    std::vector<WebpChunk> chunks = read_chunks(file.substr(12), what);
    // Callers rely on this: the canvas size is cut from chunks[0] without another check.
    if (chunks.empty() || chunks[0].fourcc != "VP8X" || chunks[0].payload.size() != 10)
        throw ImageError(what + " is not an extended file");
    return chunks;
}

bool webp_is_lossless(std::string_view file)
{
    if (file.size() < 16 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WEBP")
        return false;
    // In a simple file the first chunk is the picture itself, so its name settles the answer and
    // the chunks are not walked.
    if (file.substr(12, 4) != "VP8X")
        return file.substr(12, 4) == "VP8L";
    try {
        bool pictures = false;
        for (const WebpChunk& chunk : webp_chunks(file, "WebP file")) {
            if (chunk.fourcc == "VP8 " || chunk.fourcc == "ALPH")
                return false;
            if (chunk.fourcc == "ANMF") {
                if (chunk.payload.size() < 16)
                    return false;
                for (const WebpChunk& data : read_chunks(chunk.payload.substr(16), "WebP frame"))
                    if (data.fourcc == "VP8 " || data.fourcc == "ALPH")
                        return false;
            }
            pictures = pictures || chunk.fourcc == "VP8L" || chunk.fourcc == "ANMF";
        }
        // An extended file without a picture is not called lossless.
        return pictures;
    } catch (const ImageError&) {
        return false;
    }
}

bool whole_and_opaque(const WebpChunk& frame, std::string_view canvas_size)
{
    if (!covers_canvas(frame, canvas_size))
        return false;
    // covers_canvas has already made sure of 16 bytes, so this substr cannot throw. The test of a
    // VP8L header below skips the signature byte, then two 14-bit dimensions, which puts the alpha
    // flag at bit 28.
    for (const WebpChunk& data : read_chunks(frame.payload.substr(16), "WebP frame")) {
        if (data.fourcc == "ALPH")
            return false;
        // A lossless frame says in its header whether it uses alpha.
        if (data.fourcc == "VP8L" && (data.payload.size() < 5 || (little_endian(data.payload.substr(1, 4)) >> 28 & 1)))
            return false;
    }
    return true;
}

std::string webp_file(const std::vector<std::string_view>& parts)
{
    // Starts at 4 for the "WEBP" tag, which the RIFF size counts. Parts must bring their own
    // padding, as none is added here.
    size_t riff_size = 4;
    for (std::string_view part : parts)
        riff_size += part.size();
    if (riff_size > UINT32_MAX)
        throw ImageError("The WebP would exceed the format's 4 GiB");
    std::string out;
    out.reserve(8 + riff_size);
    out += "RIFF";
    // Lowest byte first: a size of 0x0102 is written as 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>(riff_size >> shift & 0xFF);
    out += "WEBP";
    for (std::string_view part : parts)
        out += part;
    return out;
}

WebpAnimationCuts::WebpAnimationCuts(std::string_view file)
{
    const std::vector<WebpChunk> chunks = webp_chunks(file, "WebP file");
    canvas_size_ = chunks[0].payload.substr(4, 6);
    for (const WebpChunk& chunk : chunks) {
        // Chunks met after the first frame go to the tail, even those between two frames, so run()
        // writes them after its frames.
        if (chunk.fourcc != "ANMF") {
            (frames_.empty() ? head_ : tail_).push_back(chunk);
            continue;
        }
        // Must come before the frame is pushed, while the list's size is still this frame's index.
        // Indexes are thus added in rising order, which the binary search in run() needs.
        if (frames_.empty() || whole_and_opaque(chunk, canvas_size_))
            starts_.push_back(static_cast<int>(frames_.size()));
        frames_.push_back(chunk);
        may_hold_alpha_.push_back(may_hold_alpha(chunk));
    }
}

std::string WebpAnimationCuts::run(int first, int end) const
{
    if (first < 0 || first >= end || end > frames() ||
        !std::binary_search(starts_.begin(), starts_.end(), first))
        throw ImageError("No run of frames " + std::to_string(first) + " to " + std::to_string(end));
    std::vector<std::string_view> parts;
    for (const WebpChunk& chunk : head_)
        parts.push_back(chunk.whole);
    for (int i = first; i < end; ++i)
        parts.push_back(frames_[static_cast<size_t>(i)].whole);
    for (const WebpChunk& chunk : tail_)
        parts.push_back(chunk.whole);
    return webp_file(parts);
}

uint64_t WebpAnimationCuts::frame_bytes(int first, int end) const
{
    uint64_t bytes = 0;
    // Clamps the range where run() throws, so an empty or outside range gives 0.
    for (int i = std::max(first, 0); i < std::min(end, frames()); ++i)
        bytes += frames_[static_cast<size_t>(i)].whole.size();
    return bytes;
}

std::vector<bool> WebpAnimationCuts::opaque_canvas(int first, int end) const
{
    std::vector<bool> opaque;
    bool canvas_opaque = false;
    bool cleared = false;  // the frame before goes back to transparent
    for (int i = std::max(first, 0); i < std::min(end, frames()); ++i) {
        const WebpChunk& frame = frames_[static_cast<size_t>(i)];
        const bool alpha = may_hold_alpha_[static_cast<size_t>(i)];
        // A frame too short for its flags holds no pixels either.
        const auto flags = static_cast<uint8_t>(frame.payload.size() >= 16 ? frame.payload[15] : 0x03);
        // Disposal acts only now, since the earlier frame's entry describes the canvas while that
        // frame shows. After a full opaque frame with flag 0x01, a small opaque one gives true,
        // then false.
        if (cleared)
            canvas_opaque = false;
        // Opaque pixels over all of it make it opaque; pixels with alpha
        // that replace those below, not blended onto them, may make a hole.
        if (!alpha && covers_canvas(frame, canvas_size_))
            canvas_opaque = true;
        else if (alpha && (flags & 0x02) != 0)
            canvas_opaque = false;
        // Small opaque frames and blended ones with alpha change nothing, so they pass on the
        // state before them.
        opaque.push_back(canvas_opaque);
        cleared = (flags & 0x01) != 0;
    }
    return opaque;
}

}  // namespace tobelin
