// The thread on which a run does what may take long (waiting for an
// image's rewrite, writing or copying its output, flushing the folder),
// while the run's own thread keeps its window answering the window system.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tobelin {

class RunView;

// Under a tenth of a second, as the window must answer; often enough that a
// window manager's ping is answered at once, rare enough to cost nothing.
inline constexpr std::chrono::milliseconds kAnswerInterval{20};

class WritingThread {
public:
    explicit WritingThread(RunView& view);
    ~WritingThread();
    WritingThread(const WritingThread&) = delete;
    WritingThread& operator=(const WritingThread&) = delete;

    // Runs `work` to its end on the writing thread, meanwhile taking the
    // view's window events every kAnswerInterval; rethrows what it threw.
    void run(const std::function<void()>& work);

private:
    void serve();
    // Waits until the work in hand is done, taking window events meanwhile
    // unless `answer` is false.
    void wait_done(std::unique_lock<std::mutex>& lock, bool answer);

    RunView& view_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* work_ = nullptr;
    bool done_ = false;
    std::exception_ptr failure_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tobelin
