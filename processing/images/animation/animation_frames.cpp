#include "processing/images/animation/animation_frames.h"

#include <utility>

#include "processing/images/animation/frame_stream.h"
#include "processing/images/animation/side_by_side.h"
#include "processing/images/encoding/web_metadata.h"
#include "processing/images/encoding/webp_encoder.h"
#include "processing/images/scaling/scale.h"

namespace tobelin {

using vips::VImage;

namespace {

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

}  // namespace

EncodedBytes encode_frames(const Animation& a, const VImage& source, int first, int end,
                           const RewriteSettings& settings, ImageFormat out_format,
                           const std::function<bool(const VImage&)>& first_frame_made,
                           const std::atomic<bool>* given_up, double gif_palette_reuse_error,
                           std::vector<bool> known_opaque)
{
    bool may_go = true;
    known_opaque.resize(static_cast<size_t>(end - first));
    // The frames after the first are made on the stream's thread, and take
    // copies; only the first, made here, reports back.
    VImage first_frame;
    const FrameStream stream(end - first, [&may_go, &first_frame, &first_frame_made, source, given_up,
                                           known_opaque = std::move(known_opaque),
                                           frame_height = a.frame_height, out_width = a.out_width,
                                           out_frame_height = a.out_frame_height](int i) {
        if (given_up && *given_up)
            throw PieceStopped();
        VImage frame = output_frame(source, i, frame_height, out_width, out_frame_height,
                                    known_opaque[static_cast<size_t>(i)]);
        if (i == 0) {
            frame = frame.copy_memory();
            first_frame = frame;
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
        return encode(for_the_web(frames, out_format), out_format, settings.quality,
                      a.may_be_lossless ? animation_coding(first_frame, settings.quality) : WebpCoding::lossy,
                      gif_palette_reuse_error);
    } catch (...) {
        stream.rethrow_failure();
        throw;
    }
}

}  // namespace tobelin
