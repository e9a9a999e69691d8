#include "common/heap.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace orv {
namespace {

TEST(PrefaultHeap, StopsOnceTold) {
    // A terabyte asked for: only the flag ends these in time.
    std::atomic<bool> stop{true};
    prefault_heap(std::size_t{1} << 40, &stop);

    std::atomic<bool> later{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later = true;
    });
    prefault_heap(std::size_t{1} << 40, &later);
    setter.join();
    EXPECT_TRUE(later);
}

TEST(PrefaultHeap, LaterAllocationsWork) {
    prefault_heap(std::size_t{4} << 20);
    std::vector<std::vector<std::uint8_t>> made;
    for (int i = 0; i < 1000; ++i) made.emplace_back(static_cast<std::size_t>(i % 200 + 1), std::uint8_t(i));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(made[static_cast<std::size_t>(i)].size(), static_cast<std::size_t>(i % 200 + 1));
        ASSERT_EQ(made[static_cast<std::size_t>(i)].back(), std::uint8_t(i));
    }
}

TEST(AdviseHugePages, KeepsWhatTheBufferHolds) {
    // Some advice drops the pages it names; this one must not, on whole
    // large pages and on the ragged ends around them.
    for (std::size_t size : {std::size_t{100}, huge_page_size + 5, 5 * huge_page_size + 123}) {
        std::vector<std::uint8_t> buffer(size);
        for (std::size_t i = 0; i < size; i += 512) buffer[i] = static_cast<std::uint8_t>(i / 512 + 1);
        advise_huge_pages(buffer.data(), buffer.size());
        for (std::size_t i = 0; i < size; i += 512) {
            ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i / 512 + 1)) << size << " at " << i;
        }
    }
}

}  // namespace
}  // namespace orv
