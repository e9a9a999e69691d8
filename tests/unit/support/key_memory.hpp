// What the kernel and the allocator say about a key buffer: whether its
// page is locked, and what it held at the moment it was freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orv::test {

// Whether the mapping that holds `address` is locked (VmFlags "lo" in
// /proc/self/smaps); false when it is not mapped at all.
bool page_locked(const void* address);

// Remembers the first `size` bytes of the block at `address` when it is
// freed through operator delete; one block watched at a time.
void watch_free(const void* address, std::size_t size);
// Those bytes, once the watched block was freed.
std::optional<std::vector<std::uint8_t>> freed_bytes();

}  // namespace orv::test
