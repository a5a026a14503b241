// The entry point of libtobelin_images.so.
#include <condition_variable>
#include <mutex>
#include <new>
#include <string_view>

#include "processing/image_library.h"
#include "processing/image_rewrite.h"

namespace tobelin {
namespace {

void start()
{
    start_image_library();
}

// Workers rewrite side by side, except an image that failed: it is tried
// once more alone. libvips keeps one error text for the whole process, so
// only a rewrite that runs alone can tell which failure is its own; and a
// failure that came of two big images at once may not come again.
class Turns {
public:
    void begin_shared()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !alone_; });
        ++running_;
    }
    void end_shared()
    {
        std::lock_guard lock(mutex_);
        --running_;
        changed_.notify_all();
    }
    void begin_alone()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !alone_; });
        alone_ = true;
        changed_.wait(lock, [this] { return running_ == 0; });
    }
    void end_alone()
    {
        std::lock_guard lock(mutex_);
        alone_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int running_ = 0;
    bool alone_ = false;
};

Turns turns;
MemoryBudget budget(kImageMemoryBudget);

EncodedBytes rewrite_one(const std::string& path, const RewriteSettings& settings)
{
    const ImageFile file(path);
    // BMP is read and decoded whole before its job's share of the memory
    // budget is known: one at a time.
    static std::mutex bmp;
    std::unique_lock<std::mutex> one_bmp(bmp, std::defer_lock);
    if (file.format() == ImageFormat::bmp)
        one_bmp.lock();
    return rewrite_image(file, settings, budget);
}

// The last line of libvips's error text: the failure that ended the rewrite.
std::string last_line(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    size_t start = text.rfind('\n');
    text = start == std::string_view::npos ? text : text.substr(start + 1);
    return text.empty() ? "libvips failed without a reason" : std::string(text);
}

EncodedBytes rewrite_file(const std::string& path, const RewriteSettings& settings)
{
    turns.begin_shared();
    try {
        EncodedBytes bytes = rewrite_one(path, settings);
        turns.end_shared();
        return bytes;
    } catch (const vips::VError&) {
    } catch (const std::bad_alloc&) {
    } catch (...) {
        turns.end_shared();  // our own failures name their file already
        throw;
    }
    turns.end_shared();

    turns.begin_alone();
    struct Alone {
        ~Alone()
        {
            vips_error_clear();
            turns.end_alone();
        }
    } alone;
    vips_error_clear();
    try {
        return rewrite_one(path, settings);
    } catch (const vips::VError& e) {
        throw ImageError(last_line(e.what()));
    }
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
