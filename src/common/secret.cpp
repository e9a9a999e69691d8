#include "common/secret.hpp"

#include <sodium.h>

#include <algorithm>

namespace orv {

void wipe_bytes(void* data, std::size_t size) {
    if (data != nullptr && size != 0) sodium_memzero(data, size);
}

void wipe(std::string& s) {
    wipe_bytes(s.data(), s.capacity());
    s.clear();
}

// Deeper than any request's calls go; the cost is one memset per request.
constexpr std::size_t stack_wipe_size = 64 * 1024;

[[gnu::noinline]] void wipe_stack() {
    unsigned char area[stack_wipe_size];
    sodium_memzero(area, sizeof area);
    __asm__ volatile("" : : "r"(area) : "memory");
}

void reserve_wiping(std::string& s, std::size_t extra) {
    if (s.size() + extra <= s.capacity()) return;
    std::string bigger;
    bigger.reserve(std::max(s.capacity() * 2, s.size() + extra));
    bigger.append(s);
    wipe(s);
    s.swap(bigger);
}

void wipe(std::vector<std::uint8_t>& v) {
    wipe_bytes(v.data(), v.capacity());
    v.clear();
}

}  // namespace orv
