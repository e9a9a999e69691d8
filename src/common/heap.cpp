#include "common/heap.hpp"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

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

void prefault_heap(std::size_t bytes, const std::atomic<bool>* stop) {
    if constexpr (sanitized_heap) return;
    // The largest block glibc keeps unmerged until its next large request,
    // chained through its first bytes so that no list of them is needed.
    constexpr std::size_t block = 120;
    constexpr std::size_t blocks_between_looks = 2048;
    void* chain = nullptr;
    for (std::size_t made = 0; made * block < bytes; ++made) {
        if (stop != nullptr && made % blocks_between_looks == 0 && stop->load(std::memory_order_relaxed)) break;
        void* p = std::malloc(block);
        if (p == nullptr) break;
        // One write a page is enough to map it; writing the link touches each block anyway.
        *static_cast<void**>(p) = chain;
        chain = p;
    }
    while (chain != nullptr) {
        void* next = *static_cast<void**>(chain);
        std::free(chain);
        chain = next;
    }
}

namespace detail {

void advise_huge_pages(void* data, std::size_t size) {
    const std::size_t misalign = reinterpret_cast<std::uintptr_t>(data) % huge_page_size;
    const std::size_t lead = misalign == 0 ? 0 : huge_page_size - misalign;
    if (size <= lead) return;
    const std::size_t whole = (size - lead) / huge_page_size * huge_page_size;
    if (whole == 0) return;
    // A refusal (no large pages here) leaves the small ones.
    (void)::madvise(static_cast<char*>(data) + lead, whole, MADV_HUGEPAGE);
}

}  // namespace detail

}  // namespace orv
