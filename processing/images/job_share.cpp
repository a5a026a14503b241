/*
 * Gathers from an image's header, the file and the planned output the figures that the budget
 * estimates of JobShare work from.
 */
#include "processing/images/job_share.h"

namespace tobelin {

using vips::VImage;

namespace {

bool flag_of(const VImage& image, const char* field)
{
    // get_int throws on a field the image lacks, so its type is asked first; absent counts as
    // false.
    return image.get_typeof(field) != 0 && image.get_int(field) != 0;
}

}  // namespace

ImageShape job_shape(const ImageFile& file, const VImage& image, int out_width, int out_height,
                     ImageFormat out_format, int threads, int frames)
{
    ImageShape shape{};
    shape.format = file.format();
    shape.width = static_cast<uint64_t>(image.width());
    shape.height = static_cast<uint64_t>(image.height());
    shape.bands = image.bands();
    // Bytes of one band's sample: 1 for 8-bit data, 2 for 16-bit.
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

}  // namespace tobelin
