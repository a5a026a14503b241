/*
 * Worker threads claim images in a window that starts at consumed_, rewrite them in memory and
 * store each outcome in results_. The run collects outcomes with take or gives entries up with
 * skip, and both move the window forward. One mutex guards the claims, results and byte count.
 * Workers and the run wait on the same condition variable, so changes are announced with
 * notify_all.
 */
#include "processing/prefetch.h"

#include <pthread.h>
#include <sys/stat.h>
#include <utility>

#include "processing/file_copy.h"
#include "processing/file_writer.h"
#include "processing/image_library.h"
#include "processing/output_names.h"

namespace tobelin {

Prefetcher::Prefetcher(const std::vector<std::string>& file_paths, std::optional<int> target_width,
                       int quality_val, bool convert_to_webp, int workers, int ahead,
                       size_t waiting_bytes_limit, std::function<void(size_t)> on_rewritten)
    : paths_(file_paths), target_width_(target_width), quality_val_(quality_val),
      convert_to_webp_(convert_to_webp), ahead_(static_cast<size_t>(ahead)),
      waiting_bytes_limit_(waiting_bytes_limit), on_rewritten_(std::move(on_rewritten)),
      results_(file_paths.size()), claimed_(file_paths.size(), false)
{
    for (const std::string& path : paths_) {
        struct stat info {};
        // A size of -1 keeps pick from choosing a file that is not an image. An image whose stat
        // fails gets 0 and is still claimed, so take receives an outcome for it.
        if (!is_image_file(path))
            image_sizes_.push_back(-1);
        else
            image_sizes_.push_back(stat(path.c_str(), &info) == 0 ? info.st_size : 0);
    }
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back(&Prefetcher::work, this);
}

Prefetcher::~Prefetcher()
{
    {
        // Set under the lock, so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

// Chooses the largest unclaimed image in the window, the earliest on a tie; the caller holds
// mutex_. With sizes 10, 50, 90, nothing consumed and ahead_ 2, entry 1 is picked, as entry 2 lies
// outside.
std::optional<size_t> Prefetcher::pick() const
{
    std::optional<size_t> best;
    size_t end = std::min(paths_.size(), consumed_ + ahead_);
    // At the byte limit only the entry whose turn it is may start. Barring that one too could
    // leave take waiting forever.
    if (waiting_bytes_ >= waiting_bytes_limit_)
        end = std::min(end, consumed_ + 1);
    for (size_t i = consumed_; i < end; ++i)
        if (image_sizes_[i] >= 0 && !claimed_[i] && (!best || image_sizes_[i] > image_sizes_[*best]))
            best = i;
    return best;
}

void Prefetcher::work()
{
    pthread_setname_np(pthread_self(), "tobelin-worker");
    for (;;) {
        size_t index;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || pick(); });
            if (stopping_)
                break;
            index = *pick();
            claimed_[index] = true;
        }
        Rewritten result;
        try {
            std::string ext = target_extension(paths_[index], convert_to_webp_);
            result.bytes = rewrite_image_file(paths_[index], {ext, target_width_, quality_val_, convert_to_webp_});
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it travels to the
            // run as text.
            result.failure = describe_current_exception();
        }
        if (on_rewritten_)
            on_rewritten_(index);
        {
            std::lock_guard lock(mutex_);
            // An entry given up during its rewrite is dropped here; stored, its bytes would stay
            // counted with nobody to release them.
            if (index >= consumed_) {
                waiting_bytes_ += result.bytes ? result.bytes->size() : 0;
                results_[index] = std::move(result);
            }
        }
        changed_.notify_all();
    }
    end_image_thread();
}

std::optional<Rewritten> Prefetcher::release(size_t index)
{
    // A moved-from optional still holds a value, so the slot is emptied explicitly; a second
    // release then subtracts nothing.
    std::optional<Rewritten> result = std::exchange(results_[index], std::nullopt);
    if (result && result->bytes)
        waiting_bytes_ -= result->bytes->size();
    return result;
}

Rewritten Prefetcher::take(size_t index)
{
    std::unique_lock lock(mutex_);
    if (index > consumed_) {
        for (size_t i = consumed_; i < index; ++i)
            release(i);
        consumed_ = index;
        changed_.notify_all();
    }
    // A failed rewrite also fills the slot and ends this wait.
    changed_.wait(lock, [&] { return results_[index].has_value(); });
    Rewritten result = std::move(*release(index));
    consumed_ = index + 1;
    changed_.notify_all();
    return result;
}

void Prefetcher::skip(size_t index)
{
    std::lock_guard lock(mutex_);
    for (size_t i = consumed_; i <= index && i < results_.size(); ++i)
        release(i);
    if (index + 1 > consumed_)
        consumed_ = index + 1;
    changed_.notify_all();
}

}  // namespace tobelin
