// Worker threads that rewrite the images of a run ahead of their turn, so
// that decoding and encoding of several files overlap while the run itself
// still goes through its list one entry at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "processing/image_library.h"

namespace tobelin {

// One image to rewrite: where it is and how.
struct ImageJob {
    std::string path;
    RewriteSettings settings;
};

// Finished results wait in memory for their turn, outside the image memory
// budget, up to this many bytes: a job ahead of its turn claims room for its
// largest output once its header is read, and is deferred to its turn when
// there is none. Scaled photos are a few hundred kilobytes; unscaled ones
// can be tens of megabytes.
inline constexpr size_t kWaitingBytesLimit = 64 << 20;

class ImageWorkers {
public:
    // `jobs` holds one element per entry of the run, empty for entries that
    // are not rewritten. `ahead` bounds how many entries from the run's
    // current one on may be in hand; a byte budget bounds the finished
    // results waiting in memory. Within that window the largest file goes
    // first, so that a big photo near the end of the list does not finish
    // alone on one core. When fewer images are left than workers, a job
    // that starts gets the idle workers' share of threads, and a worker
    // with no image to start takes pieces of an animation in hand.
    // `on_started`, `on_rewritten` and `on_helped` let tests follow the
    // workers; `on_started` runs on the worker, before the job's rewrite,
    // and `on_helped` on a worker back from an animation's pieces.
    ImageWorkers(std::vector<std::optional<ImageJob>> jobs, int workers, int ahead,
                 size_t waiting_bytes_limit = kWaitingBytesLimit,
                 std::function<void(size_t index)> on_rewritten = {},
                 std::function<void(size_t index, int threads)> on_started = {},
                 std::function<void()> on_helped = {});
    ~ImageWorkers();
    ImageWorkers(const ImageWorkers&) = delete;
    ImageWorkers& operator=(const ImageWorkers&) = delete;

    // Waits for the rewrite of entry `index` (an image) and hands it over;
    // entries before it are given up.
    Rewritten take(size_t index);

    // The run no longer needs entry `index`.
    void skip(size_t index);

private:
    void work();
    bool startable(size_t index) const;
    std::optional<size_t> pick() const;
    int threads_for_started_job() const;
    int cut_threads(uint64_t output_bytes) const;
    // Room for the output of entry `index`, done ahead of its turn, to wait
    // in; adds what it grants to `promised`.
    bool claim_output_room(size_t index, uint64_t bytes, uint64_t& promised);
    // Hands over the result of `index`, if any, and forgets it.
    std::optional<Rewritten> release(size_t index);

    // Work that a job in hand hands out in pieces (RewriteSettings::
    // offer_work), for a worker with no image to start. Once a worker
    // comes back from it, it has no piece left to hand out.
    struct Offer {
        std::function<void()> work;
        int inside = 0;  // workers taking pieces
        bool done = false;
    };
    std::shared_ptr<void> offer_work(std::function<void()> work);
    std::shared_ptr<Offer> open_offer() const;

    const std::vector<std::optional<ImageJob>> jobs_;
    const int workers_;
    size_t ahead_;
    size_t waiting_bytes_limit_;
    size_t next_in_turn_;  // entries from the run's current one on that go first
    int list_share_ = 1;   // threads of a job while every image waits
    std::function<void(size_t index)> on_rewritten_;
    std::function<void(size_t index, int threads)> on_started_;
    std::function<void()> on_helped_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<Rewritten>> results_;
    std::vector<bool> claimed_;
    std::vector<bool> deferred_;          // ahead of its turn, its output had no room
    std::vector<uint64_t> deferred_bytes_;  // the room it asked for then
    std::vector<long long> image_sizes_;  // -1 for entries without a job
    size_t consumed_ = 0;                 // entries before this one are done with
    size_t unclaimed_ = 0;                // images neither started nor given up
    int in_hand_ = 0;                     // images being rewritten now
    size_t waiting_bytes_ = 0;            // encoded bytes held in results_
    uint64_t promised_ = 0;               // claimed by jobs ahead of their turn
    std::vector<std::shared_ptr<Offer>> offers_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tobelin
