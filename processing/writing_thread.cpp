/*
 * Hands one work at a time from the caller of run to a single thread, while the caller takes
 * window events until it ends. The two share work_, done_ and failure_ under mutex_, and changed_
 * signals both ways. There is one slot, so calls of run must not overlap.
 */
#include "processing/writing_thread.h"

#include <pthread.h>
#include <utility>

#include "processing/run_view.h"

namespace tobelin {

WritingThread::WritingThread(RunView& view) : view_(view), thread_(&WritingThread::serve, this) {}

WritingThread::~WritingThread()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WritingThread::serve()
{
    pthread_setname_np(pthread_self(), "tobelin-writer");
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || work_; });
        // Reached without work only when stopping; work already handed over still runs first.
        if (!work_)
            return;
        const std::function<void()>& work = *work_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();  // the run's thread rethrows it
        }
        lock.lock();
        // Cleared before the next wait, which would otherwise run the same work again.
        work_ = nullptr;
        failure_ = failure;
        done_ = true;
        changed_.notify_all();
    }
}

void WritingThread::wait_done(std::unique_lock<std::mutex>& lock, bool answer)
{
    while (!changed_.wait_for(lock, kAnswerInterval, [this] { return done_; })) {
        if (!answer)
            continue;
        lock.unlock();
        try {
            view_.take_window_events();
        } catch (...) {
            // `work` may refer to the caller's objects: it ends first.
            lock.lock();
            // Takes no events, so the view cannot throw a second time here.
            wait_done(lock, false);
            throw;
        }
        lock.lock();
    }
}

void WritingThread::run(const std::function<void()>& work)
{
    std::unique_lock lock(mutex_);
    work_ = &work;
    done_ = false;
    changed_.notify_all();
    wait_done(lock, true);
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace tobelin
