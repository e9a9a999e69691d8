/*
 * Reads the kernel's lock flag for an address from /proc/self/smaps, and replaces operator new and
 * delete so that a block's contents can be copied just before it goes back to malloc. A test arms
 * the watch with watch_free, lets the block be deleted, then asks freed_bytes for the copy. One
 * mutex guards the watch, and the replaced deletes take it for a non-null pointer.
 */
#include "key_memory.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>

namespace orv::test {

bool page_locked(const void* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long lo = 0, hi = 0;
        // In a mapping's header the dash of the address range comes before the first space;
        // attribute lines fail this test.
        if (std::sscanf(line.c_str(), "%llx-%llx ", &lo, &hi) == 2 && line.find('-') < line.find(' ')) {
            inside = lo <= a && a < hi;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            std::istringstream flags(line.substr(8));
            std::string flag;
            while (flags >> flag) {
                if (flag == "lo") return true;
            }
            return false;
        }
    }
    return false;
}

namespace {

struct Watch {
    std::mutex mu;
    const void* address = nullptr;
    std::size_t size = 0;
    std::optional<std::vector<std::uint8_t>> bytes;
};

Watch& watch() {
    // Never deleted, so deletes that run during static destruction still find a live mutex.
    static Watch* w = new Watch;
    return *w;
}

void note_free(void* p) {
    if (p == nullptr) return;
    auto& w = watch();
    std::lock_guard guard(w.mu);
    if (p != w.address) return;
    const auto* b = static_cast<const std::uint8_t*>(p);
    // bytes is empty here, because watch_free swapped it out and a hit disarms the watch.
    // Destroying an older vector would call delete and lock the mutex again.
    w.bytes.emplace(b, b + w.size);
    // One hit only: malloc may hand out the address again, and that later free must not replace
    // the copy.
    w.address = nullptr;
}

void* allocate(std::size_t n) {
    // malloc(0) may return null, which would pass for a failed allocation.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}

}  // namespace

void watch_free(const void* address, std::size_t size) {
    auto& w = watch();
    std::optional<std::vector<std::uint8_t>> old;  // freed after the lock: delete takes it too
    std::lock_guard guard(w.mu);
    old.swap(w.bytes);
    w.address = address;
    w.size = size;
}

std::optional<std::vector<std::uint8_t>> freed_bytes() {
    auto& w = watch();
    std::lock_guard guard(w.mu);
    return w.bytes;
}

}  // namespace orv::test

// The whole family is replaced so new and delete stay one allocator's pair.
void* operator new(std::size_t n) { return orv::test::allocate(n); }
void* operator new[](std::size_t n) { return orv::test::allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void operator delete(void* p) noexcept {
    orv::test::note_free(p);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    orv::test::note_free(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete[](p); }
