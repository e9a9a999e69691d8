/*
 * Queues tasks and runs them on threads that are started on demand and kept until destruction. One
 * mutex guards the queue and the counters; tasks run outside it. running_ counts queued tasks as
 * well as started ones.
 */
#include "app/bridge/worker_pool.hpp"

namespace orv::app {

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::submit(std::function<void()> task) {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
    ++running_;
    // A notified worker counts as idle until it wakes, and its task is still queued. With one idle
    // worker, a second quick submit sees 1 < 2 and starts a thread.
    if (idle_ >= queue_.size()) {
        wake_.notify_one();
    } else {
        threads_.emplace_back([this] { work(); });
    }
}

void WorkerPool::wait_idle() {
    std::unique_lock lock(mu_);
    idle_cv_.wait(lock, [this] { return running_ == 0; });
}

void WorkerPool::work() {
    std::unique_lock lock(mu_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        // Reached only with an empty queue, so tasks queued before the stop still run.
        if (queue_.empty()) return;  // stopping
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            task();
        } catch (...) {
            // Command tasks answer their own failures; nothing may kill a worker.
        }
        // Frees the task's captures outside the lock and before wait_idle can return.
        task = nullptr;
        lock.lock();
        if (--running_ == 0) {
            idle_cv_.notify_all();
            if (after_burst_) {
                lock.unlock();
                after_burst_();
                lock.lock();
            }
        }
    }
}

}  // namespace orv::app
