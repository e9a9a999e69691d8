#include "common/random.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace orv {
namespace {

bool all_zero(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

TEST(RandomBytes, FillsAndDiffers) {
    std::vector<std::uint8_t> a(32), b(32);
    ASSERT_TRUE(random_bytes(a.data(), a.size()));
    ASSERT_TRUE(random_bytes(b.data(), b.size()));
    EXPECT_NE(a, b);
    EXPECT_TRUE(random_bytes(nullptr, 0));
}

TEST(RandomBytes, LargeRequestIsFilledToTheEnd) {
    // Beyond what one getrandom call returns on many kernels (32 MiB - 1).
    std::vector<std::uint8_t> big((40u << 20) + 3);
    ASSERT_TRUE(random_bytes(big.data(), big.size()));
    EXPECT_FALSE(all_zero(big.data() + big.size() - 64, 64));
    EXPECT_FALSE(all_zero(big.data() + (32u << 20), 64));
}

TEST(RandomBytes, ReportsFailureOfTheSource) {
    // A page the kernel cannot write makes getrandom fail with EFAULT.
    long page = sysconf(_SC_PAGESIZE);
    void* p = mmap(nullptr, static_cast<std::size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    EXPECT_FALSE(random_bytes(p, 16));
    munmap(p, static_cast<std::size_t>(page));
}

}  // namespace
}  // namespace orv
