// Rewrites the images of a run ahead of its turn on worker threads, so that
// decoding and encoding of several files overlap while the run itself still
// goes through its list one entry at a time.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tobelin {

// The outcome of one rewrite done in memory.
struct Rewritten {
    std::optional<std::string> bytes;  // set when the rewrite succeeded
    std::string failure;               // its description otherwise
};

class Prefetcher {
public:
    // `ahead` bounds how many finished results may wait in memory.
    Prefetcher(const std::vector<std::string>& file_paths, std::optional<int> target_width,
               int quality_val, bool convert_to_webp, int workers, int ahead);
    ~Prefetcher();
    Prefetcher(const Prefetcher&) = delete;
    Prefetcher& operator=(const Prefetcher&) = delete;

    // Waits for the rewrite of entry `index` (an image) and hands it over;
    // entries before it are given up.
    Rewritten take(size_t index);

    // The run no longer needs entry `index`.
    void skip(size_t index);

private:
    void work();
    bool claimable() const;

    const std::vector<std::string>& paths_;
    std::optional<int> target_width_;
    int quality_val_;
    bool convert_to_webp_;
    size_t ahead_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<Rewritten>> results_;
    std::vector<bool> claimed_;
    size_t next_ = 0;      // next entry a worker may claim
    size_t consumed_ = 0;  // entries before this one are done with
    bool stopping_ = false;
    std::mutex bmp_;       // ImageMagick decodes one BMP at a time
    std::vector<std::thread> threads_;
};

}  // namespace tobelin
