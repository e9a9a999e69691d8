// Runs command tasks. A task may block for seconds (key derivation, a file
// dialog, a network query), so an idle worker is reused when there is one and
// a new one is started otherwise: a blocked task never starves the others.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orv::app {

class WorkerPool {
public:
    // `after_burst` runs on the worker that finished the last running task,
    // outside the pool's lock, once a burst of tasks is over.
    explicit WorkerPool(std::function<void()> after_burst = {}) : after_burst_(std::move(after_burst)) {}
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    void submit(std::function<void()> task);
    // Blocks until every submitted task has finished.
    void wait_idle();

private:
    void work();

    const std::function<void()> after_burst_;
    std::mutex mu_;
    std::condition_variable wake_;
    std::condition_variable idle_cv_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    std::size_t running_ = 0;
    bool stopping_ = false;
};

}  // namespace orv::app
