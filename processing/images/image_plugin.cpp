// The entry point of libtobelin_images.so.
#include "processing/images/image_plugin.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string_view>

#include "processing/images/base/image_limits.h"
#include "processing/images/image_rewrite.h"
#include "processing/images/loading/damage_text.h"
#include "processing/images/loading/decoder_reports.h"

namespace tobelin {
namespace {

void start()
{
    start_image_library();
}

// Workers rewrite side by side, except an image that failed, or that a
// decoder's report was heard beside: it is tried once more alone. libvips
// keeps one error text for the whole process, and its decoders report from
// whichever thread decodes, so only a rewrite that runs alone can tell
// which failure and which reports are its own; and a failure that came of
// two big images at once may not come again.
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

EncodedBytes rewrite_one(const ImageFile& file, const RewriteSettings& settings)
{
    return rewrite_image(file, settings, budget);
}

// Whether what the decoder reported, beyond its header, says that pixel
// data were missing or could not be decoded. A GIF's header is its frames.
bool reports_damage(const ImageFile& file, const DecoderReports& reports)
{
    return !reports.with_pixels().empty() ||
           (header_reads_pixel_data(file.format()) && !reports.with_header().empty());
}

ImageError damage(const ImageFile& file, const DecoderReports& reports, std::string_view error = {})
{
    return ImageError(damage_line(
        file.format(), telling_words(reports.with_pixels(), error, reports.with_header())));
}

// Whether a strict reading failed on its header's warnings alone: libvips
// then has no error of its own, or repeats one of them.
bool failed_on_header_alone(const ImageFile& file, const DecoderReports& reports,
                            std::string_view error)
{
    const std::vector<std::string> header = reports.with_header();
    const std::string_view first = first_line(error);
    return !header.empty() && !reports_damage(file, reports) &&
           (first.empty() || std::find(header.begin(), header.end(), first) != header.end());
}

// The rewrite of `file`, which counts as written only if its decoder
// reported no damage, even after the last row, as libjpeg does at the end
// of a scan.
EncodedBytes judged_rewrite(const ImageFile& file, const RewriteSettings& settings,
                            const DecoderReports& reports)
{
    EncodedBytes bytes = rewrite_one(file, settings);
    if (reports_damage(file, reports))
        throw damage(file, reports);
    return bytes;
}

// A rewrite alone, where every report is its own. A file whose strict
// reading failed on warnings about its header alone (an odd TIFF tag) is
// read once more leniently, and judged by what else its decoder reports.
EncodedBytes rewrite_alone(const std::string& path, const RewriteSettings& settings)
{
    DecoderReports reports;
    const ImageFile strict(path, Strictness::strict);
    try {
        return judged_rewrite(strict, settings, reports);
    } catch (const vips::VError& e) {
        if (!failed_on_header_alone(strict, reports, e.what()))
            throw damage(strict, reports, e.what());
    }
    vips_error_clear();
    reports.restart();
    const ImageFile lenient(path, Strictness::lenient);
    try {
        return judged_rewrite(lenient, settings, reports);
    } catch (const vips::VError& e) {
        throw damage(lenient, reports, e.what());
    }
}

EncodedBytes rewrite_file(const std::string& path, const RewriteSettings& settings)
{
    turns.begin_shared();
    const uint64_t heard = decoder_reports_heard();
    try {
        EncodedBytes bytes = rewrite_one(ImageFile(path), settings);
        turns.end_shared();
        // A report while it ran, its own or another's: judged alone.
        if (decoder_reports_heard() == heard)
            return bytes;
    } catch (const vips::VError&) {
        turns.end_shared();
    } catch (const std::bad_alloc&) {
        turns.end_shared();
    } catch (...) {
        turns.end_shared();  // our own failures name their file already
        throw;
    }

    turns.begin_alone();
    struct Alone {
        ~Alone()
        {
            vips_error_clear();
            turns.end_alone();
        }
    } alone;
    vips_error_clear();
    return rewrite_alone(path, settings);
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
