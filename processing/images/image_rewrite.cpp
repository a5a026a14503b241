#include "processing/images/image_rewrite.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <memory>
#include <utility>
#include <vector>

#include "processing/images/animation_cuts.h"
#include "processing/images/animation_join.h"
#include "processing/images/bmp_codec.h"
#include "processing/images/decoder_reports.h"
#include "processing/images/frame_stream.h"
#include "processing/images/image_loading.h"
#include "processing/images/jpeg_encoder.h"
#include "processing/images/lanczos.h"
#include "processing/images/memory_budget.h"
#include "processing/images/image_limits.h"
#include "processing/images/pieces_target.h"
#include "processing/images/side_by_side.h"
#include "processing/images/web_metadata.h"
#include "processing/images/webp_container.h"

namespace tobelin {
namespace {

using vips::VImage;

// The loader's own reduction is a plain block shrink: leave at least a
// factor of two to the Lanczos pass, which sets the quality.
int shrink_on_load(int width, int height, int target_width, long long target_height)
{
    double factor = std::min(static_cast<double>(width) / target_width,
                             static_cast<double>(height) / static_cast<double>(target_height));
    for (int shrink : {8, 4, 2})
        if (factor >= 2.0 * shrink)
            return shrink;
    return 1;
}

// Lanczos-3 to exactly width x height: libvips's own reduction where both
// sides shrink, ours where one grows. 8- and 16-bit results stay so.
VImage lanczos_to(const VImage& image, int width, int height)
{
    if (width <= image.width() && height <= image.height())
        return image.resize(static_cast<double>(width) / image.width(),
                            VImage::option()
                                ->set("vscale", static_cast<double>(height) / image.height())
                                ->set("kernel", VIPS_KERNEL_LANCZOS3));
    const VipsBandFormat format = image.format();
    if (format == VIPS_FORMAT_UCHAR || format == VIPS_FORMAT_USHORT)
        return lanczos_resample(image, width, height, format);
    return lanczos_resample(image, width, height);
}

// Colour is averaged premultiplied, so that transparent pixels add no
// fringe. Where the result is nearly transparent, though, dividing by its
// tiny alpha would turn the filter's rounding into noise of every colour,
// which no one sees and the compressor must store. So the premultiplied
// colour is rounded to the output's precision first, as a browser holds it,
// and only then divided: every pixel shows what it showed, and a pixel of
// alpha 1 has one of 2 values a channel, not 256.
VImage scale_with_alpha(const VImage& image, int width, int height)
{
    const VImage premultiplied = lanczos_to(image.premultiply(), width, height);
    const VipsBandFormat format = image.format();
    if (format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_USHORT)
        return premultiplied.unpremultiply();
    const double max_alpha = vips_interpretation_max_alpha(image.interpretation());
    const int colour_bands = image.bands() - 1;
    const VImage alpha =
        premultiplied[colour_bands].rint().clamp(VImage::option()->set("min", 0.0)->set("max", max_alpha));
    const VImage shown = premultiplied.extract_band(0, VImage::option()->set("n", colour_bands))
                             .rint()
                             .minpair(alpha)
                             .maxpair(alpha * 0);
    const VImage colour = (shown * max_alpha / (alpha == 0).ifthenelse(1, alpha)).rint();
    return colour.bandjoin(alpha);
}

// `opaque`: the picture's alpha, if any, is full everywhere.
VImage scale_to(VImage image, int width, int height, bool opaque = false)
{
    const VipsBandFormat format = image.format();
    image = image.has_alpha() && !opaque ? scale_with_alpha(image, width, height)
                                         : lanczos_to(image, width, height);
    if (image.format() != format)
        image = (vips_band_format_isint(format) ? image.rint() : image).cast(format);
    if (image.width() != width || image.height() != height)
        throw ImageError("Resampling gave " + std::to_string(image.width()) + "x" +
                         std::to_string(image.height()) + " instead of " + std::to_string(width) +
                         "x" + std::to_string(height));
    return image;
}

// A transparent logo flattened onto black would turn black: use white,
// the largest value of the image's own format (255, 65535, or 1.0).
VImage flatten_onto_white(VImage image)
{
    if (image.interpretation() == VIPS_INTERPRETATION_RGB16)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    const VipsInterpretation interpretation = image.interpretation();
    const double white = interpretation == VIPS_INTERPRETATION_GREY16 ? 65535.0
                         : interpretation == VIPS_INTERPRETATION_scRGB ? 1.0
                                                                       : 255.0;
    return image.flatten(VImage::option()->set(
        "background", std::vector<double>(static_cast<size_t>(image.bands() - 1), white)));
}

EncodedBytes save_png(const VImage& image, VipsForeignPngFilter filter)
{
    PiecesTarget out;
    image.pngsave_target(out.target(), VImage::option()->set("filter", filter)->set("compression", 8));
    return out.take();
}

// Lossless either way. Each row is filtered as suits it best, then zlib at
// 8: about ImageMagick's time, and lighter than it (docs/performance.md).
// A mostly transparent picture, though, compresses better unfiltered, and
// only trying tells: a picture with alpha small enough to hold is encoded
// both ways, and the lighter kept.
EncodedBytes encode_png(VImage image)
{
    const uint64_t bytes = static_cast<uint64_t>(image.width()) * static_cast<uint64_t>(image.height()) *
                           static_cast<uint64_t>(image.bands()) * vips_format_sizeof(image.format());
    if (!png_tried_both_ways(image.bands(), bytes))
        return save_png(image, VIPS_FOREIGN_PNG_FILTER_ALL);
    image = image.copy_memory();
    EncodedBytes adaptive = save_png(image, VIPS_FOREIGN_PNG_FILTER_ALL);
    EncodedBytes unfiltered = save_png(image, VIPS_FOREIGN_PNG_FILTER_NONE);
    return unfiltered.size() < adaptive.size() ? std::move(unfiltered) : std::move(adaptive);
}

// How far (RMS levels over a palette) the palette of an animation's frame
// may be from the one before, or the first frame's, for the frame to take
// that one instead of its own: libvips's default, and the one for an
// animation encoded in pieces. There the first frame of each piece gives
// the palette that the frames after it may take: by the default rule some
// frames took another photograph's and came out up to 3.5 dB worse than in
// one piece, by a rule of 2 one still 2.2 dB; by a rule of 1, frames that
// shared a palette in one piece made their own, which can dither worse
// (0.36 dB). At 1.5 no frame lost more than 0.1 dB (docs/performance.md).
constexpr double kGifPaletteReuseError = 3.0;
constexpr double kPiecedGifPaletteReuseError = 1.5;

EncodedBytes encode(VImage image, ImageFormat format, std::optional<int> quality,
                    double gif_palette_reuse_error = kGifPaletteReuseError)
{
    PiecesTarget out;
    switch (format) {
    case ImageFormat::jpeg: {
        // The encoder would flatten other layouts with alpha itself, but onto
        // 255 whatever their format: black for 16-bit grey.
        if (image.has_alpha())
            image = flatten_onto_white(image);
        return encode_jpeg(image, quality);
    }
    case ImageFormat::webp:
        // The WebP choice gives the quality and method 4; a WebP that stays
        // one keeps the encoder's defaults.
        image.webpsave_target(out.target(), quality ? VImage::option()->set("Q", *quality)->set("effort", 4)
                                                    : VImage::option());
        return out.take();
    case ImageFormat::png: return encode_png(image);
    case ImageFormat::gif:
        image.gifsave_target(out.target(),
                             VImage::option()->set("interpalette_maxerror", gif_palette_reuse_error));
        return out.take();
    case ImageFormat::tiff:
        // Lossless, whatever the source used: deflate after the horizontal
        // predictor (floating point for float samples).
        image.tiffsave_target(out.target(),
                              VImage::option()
                                  ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)
                                  ->set("predictor", vips_band_format_isfloat(image.format())
                                                         ? VIPS_FOREIGN_TIFF_PREDICTOR_FLOAT
                                                         : VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL));
        return out.take();
    // BMP has a codec of its own.
    case ImageFormat::bmp: return encode_bmp(image);
    }
    throw ImageError("No encoder for this format");
}

}  // namespace

long long scaled_height(int width, int height, int target_width)
{
    double aspect_ratio = static_cast<double>(height) / static_cast<double>(width);
    double product = static_cast<double>(target_width) * aspect_ratio;
    return product >= 9.0e18 ? static_cast<long long>(9.0e18) : static_cast<long long>(product);
}

namespace {

bool flag_of(const VImage& image, const char* field)
{
    return image.get_typeof(field) != 0 && image.get_int(field) != 0;
}

// The output's height for one picture (or frame) of width x height: the
// size rule when a target width is given; refused beyond the pixel limit.
int output_height(int width, int height, int frames, const RewriteSettings& settings)
{
    if (!settings.target_width)
        return height;
    const int target_width = *settings.target_width;
    const long long new_height = scaled_height(width, height, target_width);
    if (new_height < 1)
        throw ImageError("An image of " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels scaled to a width of " + std::to_string(target_width) +
                         " would have no height");
    check_image_size(target_width, static_cast<uint64_t>(new_height) * frames);
    return static_cast<int>(new_height);
}

// What the rewrite of `image` (so far only its header) works on.
ImageShape job_shape(const ImageFile& file, const VImage& image, int out_width, int out_height,
                     ImageFormat out_format, int threads, int frames = 1)
{
    ImageShape shape{};
    shape.format = file.format();
    shape.width = static_cast<uint64_t>(image.width());
    shape.height = static_cast<uint64_t>(image.height());
    shape.bands = image.bands();
    shape.sample_bytes = static_cast<int>(vips_format_sizeof(image.format()));
    shape.progressive = flag_of(image, "jpeg-multiscan");
    shape.interlaced = flag_of(image, "interlaced");
    shape.out_width = static_cast<uint64_t>(out_width);
    shape.out_height = static_cast<uint64_t>(out_height);
    shape.out_format = out_format;
    shape.frames = frames;
    shape.file_bytes = file.size();
    shape.threads = threads;
    return shape;
}

// The job's share of the budget, held from before anything is decoded
// until the job ends; a job ahead of its turn first claims room for its
// output to wait in, or is deferred.
class JobShare {
public:
    JobShare(MemoryBudget& budget, const ImageShape& shape, const RewriteSettings& settings)
        : output_bytes_(estimated_output_bytes(shape)),
          share_(after_claim(budget, settings, output_bytes_), estimated_job_bytes(shape))
    {
    }

    // The output keeps what it really takes of the share until it goes.
    EncodedBytes keep_output(EncodedBytes bytes)
    {
        bytes.reservation = share_.hand_over(bytes.size());
        return bytes;
    }

private:
    static MemoryBudget& after_claim(MemoryBudget& budget, const RewriteSettings& settings,
                                     uint64_t output_bytes)
    {
        if (settings.claim_output_room && !settings.claim_output_room(output_bytes))
            throw JobDeferred();
        return budget;
    }

    uint64_t output_bytes_;
    BudgetShare share_;
};

// An animation stays one when both its source and its target can hold
// frames; anywhere else its first frame is the picture.
bool keeps_frames(const ImageFile& file, ImageFormat out_format)
{
    return traits_of(file.format()).holds_frames && traits_of(out_format).holds_frames;
}

int frame_count(const VImage& image)
{
    if (image.get_typeof(VIPS_META_PAGE_HEIGHT) == 0)
        return 1;
    const int page_height = image.get_int(VIPS_META_PAGE_HEIGHT);
    return page_height > 0 && image.height() % page_height == 0 ? image.height() / page_height : 1;
}

// The frame's pixels for the output: cut from the animation, and scaled
// when a width is given. `known_opaque`: the file's chunks show that the
// frame's alpha, if any, is full everywhere.
VImage output_frame(const VImage& frames, int index, int frame_height, int out_width, int out_frame_height,
                    bool known_opaque)
{
    VImage frame = frames.crop(0, index * frame_height, frames.width(), frame_height);
    // Its loader gives rows in order only: more threads on one frame would
    // wait on it, while the encoder's thread and a piece's neighbours fill
    // the cores.
    frame.set(VIPS_META_CONCURRENCY, 1);
    if (out_width == frames.width() && out_frame_height == frame_height)
        return frame;
    // The decoder composes a whole frame anyway. An opaque one is scaled as
    // it is: premultiplying by full alpha changes nothing, and would cost a
    // pipeline of floats several times the frame's size. Unless the file
    // tells, the frame is computed into memory to look.
    bool opaque = known_opaque;
    if (frame.has_alpha() && !opaque) {
        frame = frame.copy_memory();
        opaque = frame[frame.bands() - 1].min() >= vips_interpretation_max_alpha(frame.interpretation());
    }
    return scale_to(frame, out_width, out_frame_height, opaque);
}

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

// A GIF or a WebP is cut; each piece's decoder composes every frame
// before its own, which costs a GIF decoder little. A WebP piece is read
// from a file of its own frames instead (see encode_in_pieces).
int animation_pieces(ImageFormat source_format, int frames, int threads, uint64_t out_pixels)
{
    if ((source_format != ImageFormat::gif && source_format != ImageFormat::webp) || threads < 2 ||
        out_pixels < kPiecedAnimationPixels)
        return 1;
    return std::max(1, std::min(threads * kPiecesPerThread, frames / kPieceFrames));
}

// Threads that may work on one animation's pieces at once: those it was
// given, or, when it was given one, one more from the run, which offers
// its idle threads the pieces of the animation it is still on.
int animation_threads(const RewriteSettings& settings)
{
    return settings.offer_work ? std::max(settings.threads, 2) : settings.threads;
}

struct Animation {
    const ImageFile& file;
    int frames;
    int width, frame_height;
    int out_width, out_frame_height;
    std::optional<std::vector<int>> delays;
};

// Frames [first, end) of the animation, which `source` holds from `first`
// on, as an animation of their own; nothing when `first_frame_made`
// refuses the first of them. `known_opaque[i]`: frame first + i is known
// to be opaque (see output_frame).
EncodedBytes encode_frames(const Animation& a, const VImage& source, int first, int end,
                           const RewriteSettings& settings, ImageFormat out_format,
                           const std::function<bool(const VImage&)>& first_frame_made,
                           const std::atomic<bool>* given_up = nullptr,
                           double gif_palette_reuse_error = kGifPaletteReuseError,
                           std::vector<bool> known_opaque = {})
{
    bool may_go = true;
    known_opaque.resize(static_cast<size_t>(end - first));
    // The frames after the first are made on the stream's thread, and take
    // copies; only the first, made here, reports back.
    const FrameStream stream(end - first, [&may_go, &first_frame_made, source, given_up,
                                           known_opaque = std::move(known_opaque),
                                           frame_height = a.frame_height, out_width = a.out_width,
                                           out_frame_height = a.out_frame_height](int i) {
        if (given_up && *given_up)
            throw PieceStopped();
        VImage frame = output_frame(source, i, frame_height, out_width, out_frame_height,
                                    known_opaque[static_cast<size_t>(i)]);
        if (i == 0) {
            frame = frame.copy_memory();
            may_go = first_frame_made(frame);
        }
        return frame;
    });
    if (!may_go)
        return {};
    VImage frames = stream.image();
    frames.set(VIPS_META_PAGE_HEIGHT, a.out_frame_height);
    frames.set(VIPS_META_N_PAGES, end - first);
    if (a.delays)
        frames.set("delay", std::vector<int>(a.delays->begin() + first, a.delays->begin() + end));
    try {
        return encode(for_the_web(frames, out_format), out_format, settings.quality, gif_palette_reuse_error);
    } catch (...) {
        stream.rethrow_failure();
        throw;
    }
}

// The GIF and WebP encoders take one frame after another, each compressed
// against the one before: on its own, an animation keeps one core busy.
// Given more, its frames are cut into consecutive pieces, each decoded,
// scaled and encoded as an animation of its own on a thread of its own,
// and the files joined. Each piece's first frame is stored whole, which
// the join allows only where it is opaque; where one is not, the pieces
// stop, and the caller encodes the animation in one piece.
//
// This part gives each piece's file, in order, or nothing when the pieces
// stopped; the copy of the source that they read (`whole_file`, one for
// every piece's decoder) goes before the join.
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

// Every frame scaled on its own, so that none reads its neighbour's rows,
// by the size rule of one frame; delays and the loop count travel along.
EncodedBytes rewrite_animation(const ImageFile& file, VImage image, int frames,
                               const RewriteSettings& settings, ImageFormat out_format,
                               MemoryBudget& budget)
{
    const int width = image.width();
    const int frame_height = image.height() / frames;
    check_image_size(width, image.height());  // the frames together
    const int out_width = settings.target_width.value_or(width);
    const int out_frame_height = output_height(width, frame_height, frames, settings);
    const int pieces = animation_pieces(file.format(), frames, animation_threads(settings),
                                        static_cast<uint64_t>(out_width) *
                                            static_cast<uint64_t>(out_frame_height) * frames);
    JobShare share(budget,
                   job_shape(file, image, out_width, out_frame_height * frames, out_format,
                             std::min(pieces, animation_threads(settings)), frames),
                   settings);
    const Animation animation{file, frames, width, frame_height, out_width, out_frame_height,
                              image.get_typeof("delay") != 0
                                  ? std::optional(image.get_array_int("delay"))
                                  : std::nullopt};
    if (animation.delays && animation.delays->size() != static_cast<size_t>(frames))
        throw ImageError("The animation has " + std::to_string(animation.delays->size()) +
                         " delays for " + std::to_string(frames) + " frames");
    // The pieces read the file with decoders of their own, from the copy
    // that the header's decoder of a GIF holds (a WebP's is read now); the
    // header's decoder is let go meanwhile.
    if (pieces > 1) {
        std::shared_ptr<const std::string> whole_file = file.whole_file();
        image = VImage();
        if (std::optional<EncodedBytes> joined =
                encode_in_pieces(animation, std::move(whole_file), pieces, settings, out_format))
            return share.keep_output(std::move(*joined));
        image = file.open(1, true);
        if (image.width() != width || image.height() != frame_height * frames)
            throw ImageError("The file changed while it was read");
    }
    if (!settings.target_width)
        return share.keep_output(encode(for_the_web(image, out_format), out_format, settings.quality));
    // Each frame is scaled on its own and computed into memory, and its
    // pipeline let go (left standing, the pipelines of all frames would each
    // keep their buffers to the end), on the stream's thread while the
    // encoder takes the frames before it.
    return share.keep_output(
        encode_frames(animation, image, 0, frames, settings, out_format, [](const VImage&) { return true; }));
}

}  // namespace

EncodedBytes rewrite_image(const ImageFile& file, const RewriteSettings& settings,
                          MemoryBudget& budget)
{
    if (!settings.format)
        throw ImageError("The output's name gives no image format");
    const ImageFormat out_format = *settings.format;
    const ImageFormat format = file.format();
    VImage image = file.open_header(keeps_frames(file, out_format));
    mark_header_read();
    // Handed over, not copied (a VImage has no move): left here too, the
    // header's decoder and its copy of the file would live to the job's end.
    if (const int frames = frame_count(image); frames > 1)
        return rewrite_animation(file, std::exchange(image, VImage()), frames, settings, out_format, budget);
    const int width = image.width();
    const int height = image.height();
    check_image_size(width, height);
    const int out_width = settings.target_width.value_or(width);
    const int out_height = output_height(width, height, 1, settings);
    // Nothing has been decoded yet: the header is enough to know the cost.
    JobShare share(budget, job_shape(file, image, out_width, out_height, out_format, settings.threads),
                   settings);
    if (format == ImageFormat::bmp) {
        image = file.open();
        if (image.width() != width || image.height() != height)
            throw ImageError("The file changed while it was read");
    }

    if (settings.target_width) {
        const int target_width = *settings.target_width;
        int shrink = traits_of(format).shrinks_on_load
                         ? shrink_on_load(width, height, target_width, out_height)
                         : 1;
        if (shrink > 1)
            image = file.open(shrink);
        // The JPEG is flattened anyway, and flattening is linear: done first,
        // the scaling works on three 8-bit bands instead of four
        // premultiplied floats, in half the time and memory.
        if (out_format == ImageFormat::jpeg && image.has_alpha())
            image = flatten_onto_white(image);
        image = scale_to(image, target_width, out_height);
    }
    image = for_the_web(image, out_format);
    // An animation's encoder takes one frame at a time: more threads would
    // only hold more frames, so only a still picture gets the idle cores.
    if (settings.threads > 1)
        image.set(VIPS_META_CONCURRENCY, settings.threads);
    return share.keep_output(encode(image, out_format, settings.quality));
}

}  // namespace tobelin
