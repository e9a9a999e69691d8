#include "common/secret_lock.hpp"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace orv {

namespace {

// munlock does not nest, so every locked page is counted here.
struct Pages {
    std::mutex mu;
    std::map<std::uintptr_t, std::size_t> counts;
};

Pages& pages() {
    static auto* p = new Pages;  // never destroyed: keys may outlive static teardown
    return *p;
}

std::uintptr_t page_size() {
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// The system calls themselves: AddressSanitizer turns the libc wrappers into
// no-ops, which would hide whether the pages are really locked.
long page_call(long call, std::uintptr_t page) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a page address rounded down from a real pointer
    return ::syscall(call, reinterpret_cast<void*>(page), page_size());
}

void report_refusal(int err) {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    std::fprintf(stderr, "Orvane: key memory cannot be locked (%s); keys may reach swap\n", std::strerror(err));
    std::fflush(stderr);
}

struct Range {
    std::uintptr_t first = 0;
    std::uintptr_t end = 0;  // one past the last page
};

Range pages_of(const void* data, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const auto ps = page_size();
    return {start & ~(ps - 1), (start + size + ps - 1) & ~(ps - 1)};
}

void release(Pages& p, std::uintptr_t first, std::uintptr_t end) {
    for (auto page = first; page < end; page += page_size()) {
        auto it = p.counts.find(page);
        if (it == p.counts.end()) continue;
        if (--it->second == 0) {
            page_call(SYS_munlock, page);
            p.counts.erase(it);
        }
    }
}

}  // namespace

bool lock_key_memory(const void* data, std::size_t size) {
    if (data == nullptr || size == 0) return false;
    const Range r = pages_of(data, size);
    auto& p = pages();
    std::lock_guard guard(p.mu);
    for (auto page = r.first; page < r.end; page += page_size()) {
        auto& count = p.counts[page];
        if (count == 0 && page_call(SYS_mlock, page) != 0) {
            const int err = errno;
            p.counts.erase(page);
            release(p, r.first, page);
            report_refusal(err);
            return false;
        }
        ++count;
    }
    return true;
}

void unlock_key_memory(const void* data, std::size_t size) {
    if (data == nullptr || size == 0) return;
    const Range r = pages_of(data, size);
    auto& p = pages();
    std::lock_guard guard(p.mu);
    release(p, r.first, r.end);
}

std::size_t locked_key_pages() {
    auto& p = pages();
    std::lock_guard guard(p.mu);
    return p.counts.size();
}

}  // namespace orv
