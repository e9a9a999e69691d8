#include "common/clock.hpp"

#include <time.h>

namespace orv {

// clock_gettime, not std::chrono::system_clock: the latter counts
// nanoseconds in 64 bits and wraps in 2262, long before the records do.
std::int64_t now_seconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return 0;
    static_assert(sizeof(ts.tv_sec) == sizeof(std::int64_t), "time_t must be 64-bit");
    return ts.tv_sec < 0 ? 0 : static_cast<std::int64_t>(ts.tv_sec);
}

}  // namespace orv
