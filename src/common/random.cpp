#include "common/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace orv {

bool random_bytes(void* out, std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(out);
    while (size > 0) {
        // Large requests may come back short, and a signal may interrupt
        // the call before anything is copied.
        ssize_t n = getrandom(p, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace orv
