// The entry point of libtobelin_images.so.
#include <mutex>

#include "processing/image_library.h"
#include "processing/image_rewrite.h"

namespace tobelin {
namespace {

void start()
{
    start_image_library();
}

std::string rewrite_file(const std::string& path, const RewriteSettings& settings)
{
    const ImageFile file(path);
    // ImageMagick, BMP's decoder, is slow and hungry for memory: one at a time.
    static std::mutex bmp;
    std::unique_lock<std::mutex> one_bmp(bmp, std::defer_lock);
    if (file.format() == ImageFormat::bmp)
        one_bmp.lock();
    return rewrite_image(file, settings);
}

void end_thread()
{
    vips_thread_shutdown();
}

const ImageFunctions functions{start, rewrite_file, end_thread};

}  // namespace
}  // namespace tobelin

extern "C" const tobelin::ImageFunctions* tobelin_image_functions()
{
    return &tobelin::functions;
}
