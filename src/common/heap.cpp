#include "common/heap.hpp"

#include <malloc.h>

#include <mutex>

namespace orv {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized_heap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized_heap = true;
#else
constexpr bool sanitized_heap = false;
#endif
#else
constexpr bool sanitized_heap = false;
#endif

}  // namespace

void release_free_heap() {
    // Under AddressSanitizer its own allocator holds the heap and glibc's is
    // never set up: the first trims would set it up, and two at once race there.
    if constexpr (sanitized_heap) return;
    // One trim at a time: a second walk of the arenas meanwhile finds nothing.
    static std::mutex one_at_a_time;
    std::lock_guard lock(one_at_a_time);
    ::malloc_trim(0);
}

}  // namespace orv
