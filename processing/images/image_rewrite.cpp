#include "processing/images/image_rewrite.h"

#include <utility>

#include "processing/images/animation_rewrite.h"
#include "processing/images/base/image_error.h"
#include "processing/images/encoding/encoders.h"
#include "processing/images/encoding/lossless_trial.h"
#include "processing/images/encoding/web_metadata.h"
#include "processing/images/job_share.h"
#include "processing/images/loading/decoder_reports.h"
#include "processing/images/scaling/scale.h"

namespace tobelin {
namespace {

using vips::VImage;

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
    const int out_height = output_height(width, height, 1, settings.target_width);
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
    return share.keep_output(
        encode(image, out_format, settings.quality,
               out_format == ImageFormat::webp && !source_coded_lossy(file) ? WebpCoding::lighter : WebpCoding::lossy));
}

}  // namespace tobelin
