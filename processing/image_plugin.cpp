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
    return rewrite_image(ImageFile(path), settings, budget);
}

// The first line of libvips's error text: what went wrong first. A damaged
// file may only fail once its pixels reach the encoder, which then adds
// that it could not write.
std::string first_line(std::string_view text)
{
    while (!text.empty() && (text.front() == '\n' || text.front() == ' '))
        text.remove_prefix(1);
    return std::string(text.substr(0, text.find('\n')));
}

// What a rewrite that failed alone says: libvips's first error, and the
// first warning (often the decoder's word for the damage) when it differs.
std::string failure_of(const vips::VError& error)
{
    std::string reason = first_line(error.what());
    const std::string warning = first_line(first_image_warning());
    if (reason.empty())
        return warning.empty() ? "libvips failed without a reason" : warning;
    if (!warning.empty() && reason.find(warning) == std::string::npos)
        reason += " (" + warning + ")";
    return reason;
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
            record_image_warnings(false);
            turns.end_alone();
        }
    } alone;
    vips_error_clear();
    record_image_warnings(true);
    try {
        return rewrite_one(path, settings);
    } catch (const vips::VError& e) {
        throw ImageError(failure_of(e));
    }
}

void end_thread()
{
    vips_thread_shutdown();
}

void limit_memory(uint64_t bytes)
{
    budget.set_capacity(bytes);
}

const ImageFunctions functions{start, rewrite_file, end_thread, limit_memory};

}  // namespace
}  // namespace tobelin

extern "C" const tobelin::ImageFunctions* tobelin_image_functions()
{
    return &tobelin::functions;
}
