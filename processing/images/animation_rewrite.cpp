#include "processing/images/animation_rewrite.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "processing/images/animation/animation_frames.h"
#include "processing/images/animation/animation_pieces.h"
#include "processing/images/base/image_error.h"
#include "processing/images/encoding/encoders.h"
#include "processing/images/encoding/lossless_trial.h"
#include "processing/images/encoding/web_metadata.h"
#include "processing/images/encoding/webp_encoder.h"
#include "processing/images/job_share.h"
#include "processing/images/scaling/scale.h"

namespace tobelin {

using vips::VImage;

EncodedBytes rewrite_animation(const ImageFile& file, VImage image, int frames,
                               const RewriteSettings& settings, ImageFormat out_format,
                               MemoryBudget& budget)
{
    const int width = image.width();
    const int frame_height = image.height() / frames;
    check_image_size(width, image.height());  // the frames together
    const int out_width = settings.target_width.value_or(width);
    const int out_frame_height = output_height(width, frame_height, frames, settings.target_width);
    const uint64_t output_bytes = estimated_output_bytes(
        job_shape(file, image, out_width, out_frame_height * frames, out_format, 1, frames));
    const int pieces = animation_pieces(file.format(), frames, animation_cut_threads(settings, output_bytes),
                                        static_cast<uint64_t>(out_width) *
                                            static_cast<uint64_t>(out_frame_height) * frames);
    JobShare share(budget,
                   job_shape(file, image, out_width, out_frame_height * frames, out_format,
                             std::min(pieces, animation_threads(settings)), frames),
                   settings);
    const Animation animation{file, frames, width, frame_height, out_width, out_frame_height,
                              image.get_typeof("delay") != 0
                                  ? std::optional(image.get_array_int("delay"))
                                  : std::nullopt,
                              out_format == ImageFormat::webp && !source_coded_lossy(file)};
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
        return share.keep_output(encode(
            for_the_web(image, out_format), out_format, settings.quality,
            animation.may_be_lossless
                ? animation_coding(image.crop(0, 0, width, frame_height).copy_memory(), settings.quality)
                : WebpCoding::lossy));
    // Each frame is scaled on its own and computed into memory, and its
    // pipeline let go (left standing, the pipelines of all frames would each
    // keep their buffers to the end), on the stream's thread while the
    // encoder takes the frames before it.
    return share.keep_output(
        encode_frames(animation, image, 0, frames, settings, out_format, [](const VImage&) { return true; }));
}

}  // namespace tobelin
