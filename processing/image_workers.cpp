#include "processing/image_workers.h"

#include <algorithm>
#include <pthread.h>
#include <utility>

#include "processing/files/file_io.h"

namespace tobelin {

ImageWorkers::ImageWorkers(std::vector<std::optional<ImageJob>> jobs, int workers, int ahead,
                           size_t waiting_bytes_limit, std::function<void(size_t)> on_rewritten,
                           std::function<void(size_t, int)> on_started, std::function<void()> on_helped)
    : jobs_(std::move(jobs)), workers_(workers), ahead_(static_cast<size_t>(ahead)),
      waiting_bytes_limit_(waiting_bytes_limit),
      next_in_turn_(static_cast<size_t>(std::max(1, workers))), on_rewritten_(std::move(on_rewritten)),
      on_started_(std::move(on_started)), on_helped_(std::move(on_helped)), results_(jobs_.size()),
      claimed_(jobs_.size(), false),
      deferred_(jobs_.size(), false), deferred_bytes_(jobs_.size(), 0)
{
    for (const std::optional<ImageJob>& job : jobs_) {
        image_sizes_.push_back(job ? static_cast<long long>(file_size_at(job->path)) : -1);
        unclaimed_ += job ? 1 : 0;
    }
    list_share_ = std::max(1, workers_ / static_cast<int>(std::max<size_t>(1, unclaimed_)));
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back(&ImageWorkers::work, this);
}

ImageWorkers::~ImageWorkers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // A rewrite under way is finished first, as stopping_ is looked at only between jobs.
    for (std::thread& thread : threads_)
        thread.join();
}

bool ImageWorkers::startable(size_t index) const
{
    if (image_sizes_[index] < 0 || claimed_[index])
        return false;
    // A job that found no room for its output waits until its turn, or
    // until what it asked for has become free.
    return !deferred_[index] || index == consumed_ ||
           waiting_bytes_ + promised_ + deferred_bytes_[index] <= waiting_bytes_limit_;
}

std::optional<size_t> ImageWorkers::pick() const
{
    size_t end = std::min(jobs_.size(), consumed_ + ahead_);
    if (waiting_bytes_ >= waiting_bytes_limit_)
        end = std::min(end, consumed_ + 1);
    // The run waits for the entries next in turn: they go first, in list
    // order, so that finished outputs leave as fast as they are made.
    const size_t next_end = std::min(end, consumed_ + next_in_turn_);
    for (size_t i = consumed_; i < next_end; ++i)
        if (startable(i))
            return i;
    std::optional<size_t> best;
    for (size_t i = next_end; i < end; ++i)
        if (startable(i) && (!best || image_sizes_[i] > image_sizes_[*best]))
            best = i;
    return best;
}

void ImageWorkers::work()
{
    pthread_setname_np(pthread_self(), "tobelin-worker");
    for (;;) {
        size_t index;
        RewriteSettings settings;
        bool ahead;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || pick() || open_offer(); });
            if (stopping_)
                break;
            if (!pick()) {
                // No image to start: take pieces of one in hand.
                const std::shared_ptr<Offer> offer = open_offer();
                ++offer->inside;
                lock.unlock();
                offer->work();
                if (on_helped_)
                    on_helped_();
                lock.lock();
                --offer->inside;
                offer->done = true;
                changed_.notify_all();
                continue;
            }
            index = *pick();
            claimed_[index] = true;
            --unclaimed_;
            ++in_hand_;
            settings = jobs_[index]->settings;
            settings.threads = threads_for_started_job();
            settings.cut_threads = [this](uint64_t output_bytes) { return cut_threads(output_bytes); };
            ahead = index > consumed_;
        }
        uint64_t promised = 0;
        settings.offer_work = [this](std::function<void()> work) { return offer_work(std::move(work)); };
        if (ahead)
            settings.claim_output_room = [this, index, &promised](uint64_t bytes) {
                return claim_output_room(index, bytes, promised);
            };
        if (on_started_)
            on_started_(index, settings.threads);
        Rewritten result = rewrite_to_memory(jobs_[index]->path, settings);
        if (on_rewritten_ && !result.deferred)
            on_rewritten_(index);
        {
            std::lock_guard lock(mutex_);
            --in_hand_;
            promised_ -= promised;
            if (index >= consumed_ && result.deferred) {
                claimed_[index] = false;
                deferred_[index] = true;
                ++unclaimed_;
            } else if (index >= consumed_) {
                // An output ahead of its turn waits outside the image memory
                // budget, within the bytes it claimed: held in the budget,
                // it could keep the run's own entry from ever starting.
                if (index > consumed_ && result.bytes)
                    result.bytes->reservation.reset();
                waiting_bytes_ += result.bytes ? result.bytes->size() : 0;
                results_[index] = std::move(result);
            }
        }
        changed_.notify_all();
    }
    end_image_thread();
}

// The returned handle holds a null pointer and exists for its deleter, which a shared_ptr runs
// even then. Dropping the last copy blocks until no worker is inside, so it must not happen with
// mutex_ held.
std::shared_ptr<void> ImageWorkers::offer_work(std::function<void()> work)
{
    auto offer = std::make_shared<Offer>();
    offer->work = std::move(work);
    {
        std::lock_guard lock(mutex_);
        offers_.push_back(offer);
    }
    changed_.notify_all();
    // Withdrawn when the handle goes, once no worker is inside it.
    return std::shared_ptr<void>(nullptr, [this, offer](void*) {
        std::unique_lock lock(mutex_);
        offer->done = true;
        changed_.wait(lock, [&] { return offer->inside == 0; });
        std::erase(offers_, offer);
    });
}

std::shared_ptr<ImageWorkers::Offer> ImageWorkers::open_offer() const
{
    for (const std::shared_ptr<Offer>& offer : offers_)
        if (!offer->done)
            return offer;
    return nullptr;
}

bool ImageWorkers::claim_output_room(size_t index, uint64_t bytes, uint64_t& promised)
{
    std::lock_guard lock(mutex_);
    // The run has come to this entry meanwhile: its output will not wait.
    if (index <= consumed_)
        return true;
    if (waiting_bytes_ + promised_ + bytes > waiting_bytes_limit_) {
        deferred_bytes_[index] = bytes;
        return false;
    }
    promised_ += bytes;
    promised = bytes;
    return true;
}

// Cores that no other image will need share the job that starts: an image
// left alone at the end of a run, or the only image of a run, is computed
// by several threads. While images remain for every worker, each job has
// one thread.
int ImageWorkers::threads_for_started_job() const
{
    const size_t images = static_cast<size_t>(in_hand_) + unclaimed_;
    // The starting job is already counted in in_hand_. With 8 workers, 1 image gives 8 threads, 3
    // give 2 each, and 5 or more give 1.
    return std::max(1, workers_ / static_cast<int>(std::max<size_t>(1, images)));
}

// An animation is cut by what the list alone says, never by when it
// starts: for the threads a job gets while every image waits, or, when its
// output could never wait ahead of its turn, and so runs at its turn with
// the images before it done, for every worker.
int ImageWorkers::cut_threads(uint64_t output_bytes) const
{
    return output_bytes > waiting_bytes_limit_ ? std::max(1, workers_) : list_share_;
}

std::optional<Rewritten> ImageWorkers::release(size_t index)
{
    // An image the run has passed over before any worker started it.
    if (image_sizes_[index] >= 0 && !claimed_[index]) {
        claimed_[index] = true;
        --unclaimed_;
    }
    // Leaves the slot empty, so a second release of the same entry subtracts nothing from
    // waiting_bytes_.
    std::optional<Rewritten> result = std::exchange(results_[index], std::nullopt);
    if (result && result->bytes)
        waiting_bytes_ -= result->bytes->size();
    return result;
}

Rewritten ImageWorkers::take(size_t index)
{
    std::unique_lock lock(mutex_);
    if (index > consumed_) {
        for (size_t i = consumed_; i < index; ++i)
            release(i);
        // Set before the wait: a deferred entry, or one held back by the byte limit, can start
        // only once it is the current one.
        consumed_ = index;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return results_[index].has_value(); });
    Rewritten result = std::move(*release(index));
    consumed_ = index + 1;
    changed_.notify_all();
    return result;
}

// Does not wait: a job still in hand for a skipped entry finds consumed_ past it and drops its
// result. For an entry already passed, nothing changes.
void ImageWorkers::skip(size_t index)
{
    std::lock_guard lock(mutex_);
    for (size_t i = consumed_; i <= index && i < results_.size(); ++i)
        release(i);
    if (index + 1 > consumed_)
        consumed_ = index + 1;
    changed_.notify_all();
}

}  // namespace tobelin
