#include "processing/prefetch.h"

#include "processing/file_copy.h"
#include "processing/file_writer.h"
#include "processing/image_loading.h"
#include "processing/image_rewrite.h"
#include "processing/output_names.h"

namespace tobelin {

Prefetcher::Prefetcher(const std::vector<std::string>& file_paths, std::optional<int> target_width,
                       int quality_val, bool convert_to_webp, int workers, int ahead)
    : paths_(file_paths), target_width_(target_width), quality_val_(quality_val),
      convert_to_webp_(convert_to_webp), ahead_(static_cast<size_t>(ahead)),
      results_(file_paths.size()), claimed_(file_paths.size(), false)
{
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back(&Prefetcher::work, this);
}

Prefetcher::~Prefetcher()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    vips_thread_shutdown();
}

bool Prefetcher::claimable() const
{
    return next_ < paths_.size() && next_ < consumed_ + ahead_;
}

void Prefetcher::work()
{
    for (;;) {
        size_t index;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || claimable(); });
            if (stopping_)
                break;
            index = next_++;
            while (index < paths_.size() && !is_image_file(paths_[index]))
                index = next_++;
            if (index >= paths_.size())
                continue;
            claimed_[index] = true;
        }
        Rewritten result;
        try {
            std::string source = read_file_bytes(paths_[index]);
            std::unique_lock<std::mutex> one_bmp(bmp_, std::defer_lock);
            if (sniff_image_format(source) == ImageFormat::bmp)
                one_bmp.lock();
            std::string ext = target_extension(paths_[index], convert_to_webp_);
            result.bytes = rewrite_image(source, {ext, target_width_, quality_val_, convert_to_webp_});
        } catch (...) {
            result.failure = describe_current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            if (index >= consumed_)
                results_[index] = std::move(result);
        }
        changed_.notify_all();
    }
    vips_thread_shutdown();
}

Rewritten Prefetcher::take(size_t index)
{
    std::unique_lock lock(mutex_);
    if (index > consumed_) {
        for (size_t i = consumed_; i < index; ++i)
            results_[i].reset();
        consumed_ = index;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return results_[index].has_value() || (!claimed_[index] && next_ > index); });
    Rewritten result = results_[index] ? std::move(*results_[index]) : Rewritten{};
    results_[index].reset();
    consumed_ = index + 1;
    changed_.notify_all();
    return result;
}

void Prefetcher::skip(size_t index)
{
    std::lock_guard lock(mutex_);
    for (size_t i = consumed_; i <= index && i < results_.size(); ++i)
        results_[i].reset();
    if (index + 1 > consumed_)
        consumed_ = index + 1;
    changed_.notify_all();
}

}  // namespace tobelin
