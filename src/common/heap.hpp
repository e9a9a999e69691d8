// Giving the freed heap of a closed store back to the system, and asking
// for large pages under the fresh buffers of megabytes that an unlock fills.
#pragma once

#include <atomic>
#include <cstddef>

namespace orv {

// Returns the free memory of every malloc arena to the system. Called once
// a store has locked (its buffers were wiped as they were freed, and a
// multi-megabyte vault would otherwise stay resident until the next unlock)
// and when the worker pool goes idle.
void release_free_heap();

// Maps about `bytes` of fresh heap for the calling thread and hands them back
// to its allocator, which keeps small freed blocks for reuse and merges
// them at its next large request: the buffers and texts made next on this
// thread come from memory already mapped. For the idle caller of a long
// derivation; stops early once `stop` is set. Without glibc's heap (under
// AddressSanitizer) it does nothing.
void prefault_heap(std::size_t bytes, const std::atomic<bool>* stop = nullptr);

inline constexpr std::size_t huge_page_size = std::size_t{2} << 20;

namespace detail {
void advise_huge_pages(void* data, std::size_t size);
}  // namespace detail

// Asks for 2 MiB pages over the whole 2 MiB blocks of a buffer not yet
// written: each first write to a small page costs a fault, tens of
// microseconds on a virtual machine, and a buffer of megabytes has hundreds.
// Only advice: smaller buffers and refusals change nothing.
inline void advise_huge_pages(void* data, std::size_t size) {
    if (size >= 2 * huge_page_size) detail::advise_huge_pages(data, size);
}

}  // namespace orv
