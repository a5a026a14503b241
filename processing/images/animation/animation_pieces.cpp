#include "processing/images/animation/animation_pieces.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <utility>
#include <vector>

#include "processing/images/animation/animation_cuts.h"
#include "processing/images/animation/animation_join.h"
#include "processing/images/animation/side_by_side.h"
#include "processing/images/base/image_error.h"
#include "processing/images/encoding/encoders.h"
#include "processing/images/formats/webp_container.h"

namespace tobelin {

using vips::VImage;

namespace {

// Whether a frame covers what lies beneath it, as the encoder writes it:
// GIF keeps a pixel of alpha 128 or more as opaque, WebP only one of full
// alpha.
bool covers_below(const VImage& frame, ImageFormat out_format)
{
    if (!frame.has_alpha())
        return true;
    const double opaque = out_format == ImageFormat::gif
                              ? 128
                              : vips_interpretation_max_alpha(frame.interpretation());
    return frame[frame.bands() - 1].min() >= opaque;
}

// Frames of each piece encoded side by side, at least two, so that each
// piece is an animation of its own.
constexpr int kPieceFrames = 2;
// Pieces for each thread: frames differ in their cost, and a thread whose
// piece went fast takes another.
constexpr int kPiecesPerThread = 4;
// Output pixels of an animation worth cutting, at least: several seconds
// of GIF encoding. Each piece starts with a whole frame, which in a
// mostly still animation can weigh as much as ten frames that store only
// what changed.
constexpr uint64_t kPiecedAnimationPixels = 2'000'000;
// What a WebP frame costs to scale and encode, in bytes of the source that
// take as long to decode: 30 ms a frame against 0.3 ms a kilobyte, for the
// photographs' 54 frames of 800x500 to 400 wide.
constexpr uint64_t kWebpFrameCostBytes = 100'000;

// Each piece's file, in order, or nothing when the pieces stopped.
std::optional<std::vector<std::string>> encode_pieces(const Animation& a,
                                                      std::shared_ptr<const std::string> whole_file,
                                                      int pieces, const RewriteSettings& settings,
                                                      ImageFormat out_format)
{
    const std::string& file_bytes = *whole_file;
    std::optional<WebpAnimationCuts> webp;
    std::vector<int> may_start(static_cast<size_t>(a.frames));
    std::iota(may_start.begin(), may_start.end(), 0);
    if (a.file.format() == ImageFormat::webp) {
        // A WebP decoder would compose every frame before a piece's first
        // again, which takes it about as long as the encoding saves. So a
        // WebP piece starts only where a frame hides all before it, and its
        // decoder reads a file of its own frames. A file whose chunks do not
        // walk is left to the decoder in one piece, which tells what is wrong.
        try {
            webp.emplace(file_bytes);
        } catch (const ImageError&) {
            return std::nullopt;
        }
        if (webp->frames() != a.frames)
            return std::nullopt;
        may_start = webp->starts();
    }
    const std::vector<int> starts = piece_starts(a.frames, pieces, may_start, kPieceFrames);
    if (starts.size() < 2)
        return std::nullopt;
    const auto end_of = [&](size_t piece) { return piece + 1 < starts.size() ? starts[piece + 1] : a.frames; };
    // A WebP's pieces are taken costliest first. Cut at whole frames, they
    // differ in length, and their frames in detail: a frame costs about what
    // decoding kWebpFrameCostBytes of it does, on top of its own bytes.
    std::vector<uint64_t> costs(starts.size());
    if (webp)
        for (size_t piece = 0; piece < starts.size(); ++piece)
            costs[piece] = webp->frame_bytes(starts[piece], end_of(piece)) +
                           static_cast<uint64_t>(end_of(piece) - starts[piece]) * kWebpFrameCostBytes;
    const std::vector<int> order = costliest_first(costs);
    std::optional<std::vector<std::string>> taken = run_side_by_side(static_cast<int>(starts.size()), settings.threads, [&](int turn, const std::atomic<bool>& given_up) -> std::optional<std::string> {
            const int piece = order[static_cast<size_t>(turn)];
            const int first = starts[static_cast<size_t>(piece)];
            const int end = end_of(static_cast<size_t>(piece));
            const std::string own_file = webp ? webp->run(first, end) : std::string();
            const VImage source = webp ? a.file.open_frames(own_file, 0, end - first)
                                       : a.file.open_frames(file_bytes, first, end - first);
            if (source.width() != a.width || source.height() != a.frame_height * (end - first))
                throw ImageError("The file changed while it was read");
            const EncodedBytes bytes = encode_frames(
                a, source, first, end, settings, out_format,
                [&](const VImage& frame) { return piece == 0 || covers_below(frame, out_format); },
                &given_up, kPiecedGifPaletteReuseError,
                webp ? webp->opaque_canvas(first, end) : std::vector<bool>());
            if (bytes.pieces.empty())
                return std::nullopt;
            return bytes.joined();
        },
        settings.offer_work, animation_threads(settings));
    if (!taken)
        return std::nullopt;
    std::vector<std::string> in_order(taken->size());
    for (size_t turn = 0; turn < taken->size(); ++turn)
        in_order[static_cast<size_t>(order[turn])] = std::move((*taken)[turn]);
    return in_order;
}

}  // namespace

int animation_pieces(ImageFormat source_format, int frames, int threads, uint64_t out_pixels)
{
    if ((source_format != ImageFormat::gif && source_format != ImageFormat::webp) || threads < 2 ||
        out_pixels < kPiecedAnimationPixels)
        return 1;
    return std::max(1, std::min(threads * kPiecesPerThread, frames / kPieceFrames));
}

int animation_threads(const RewriteSettings& settings)
{
    return settings.offer_work ? std::max(settings.threads, 2) : settings.threads;
}

int animation_cut_threads(const RewriteSettings& settings, uint64_t output_bytes)
{
    const int threads = settings.cut_threads ? std::max(1, settings.cut_threads(output_bytes)) : settings.threads;
    return settings.offer_work ? std::max(threads, 2) : threads;
}

std::optional<EncodedBytes> encode_in_pieces(const Animation& a, std::shared_ptr<const std::string> whole_file,
                                             int pieces, const RewriteSettings& settings, ImageFormat out_format)
{
    std::optional<std::vector<std::string>> encoded =
        encode_pieces(a, std::move(whole_file), pieces, settings, out_format);
    if (!encoded)
        return std::nullopt;
    try {
        EncodedBytes joined;
        joined.pieces.push_back(out_format == ImageFormat::gif ? join_gif_pieces(std::move(*encoded))
                                                               : join_webp_pieces(std::move(*encoded)));
        return joined;
    } catch (const PiecesDoNotJoin&) {
        return std::nullopt;
    }
}

}  // namespace tobelin
