/*
 * Runs WorkerPool on real threads to check its after-burst callback and wait_idle. Each task adds
 * to Bursts::finished, the pool's callback stores that count through end(), and the test thread
 * blocks in wait_for until enough ends are stored.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "app/bridge/worker_pool.hpp"

namespace orv::app {
namespace {

// Counts the ends of bursts and what had finished at each.
struct Bursts {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<int> finished_at_end;
    std::atomic<int> finished{0};

    void end() {
        std::lock_guard lock(mu);
        finished_at_end.push_back(finished.load());
        cv.notify_all();
    }
    void wait_for(std::size_t ends) {
        std::unique_lock lock(mu);
        // The predicate looks at the ends stored so far, so an end that came before this call
        // still counts.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return finished_at_end.size() >= ends; }));
    }
};

TEST(WorkerPool, AfterBurstRunsOnceWhenTheLastRunningTaskEnds) {
    Bursts bursts;
    {
        WorkerPool pool([&] { bursts.end(); });
        // Four tasks held open together, then a second burst of one.
        std::mutex gate_mu;
        std::condition_variable gate_cv;
        bool open = false;
        std::atomic<int> started{0};
        for (int i = 0; i < 4; ++i) {
            // Every task holds its worker at the gate, so the spin below finishes only if the pool
            // runs at least four tasks at once.
            pool.submit([&] {
                ++started;
                std::unique_lock lock(gate_mu);
                gate_cv.wait(lock, [&] { return open; });
                ++bursts.finished;
            });
        }
        while (started.load() < 4) std::this_thread::yield();
        {
            // Setting the flag under gate_mu keeps a task from seeing it false and then missing
            // the notification.
            std::lock_guard lock(gate_mu);
            open = true;
        }
        gate_cv.notify_all();
        bursts.wait_for(1);
        pool.submit([&] { ++bursts.finished; });
        bursts.wait_for(2);
    }  // joined: no end of a burst may follow
    EXPECT_EQ(bursts.finished_at_end, (std::vector<int>{4, 5}));
}

TEST(WorkerPool, RunsTasksWithoutAnAfterBurst) {
    std::atomic<int> ran{0};
    WorkerPool pool;
    for (int i = 0; i < 3; ++i) pool.submit([&] { ++ran; });
    pool.wait_idle();
    EXPECT_EQ(ran.load(), 3);
}

}  // namespace
}  // namespace orv::app
