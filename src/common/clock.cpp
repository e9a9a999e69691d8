#include "common/clock.hpp"

#include <chrono>

namespace orv {

std::int64_t now_seconds() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return secs < 0 ? 0 : static_cast<std::int64_t>(secs);
}

}  // namespace orv
