// Wall-clock time as stored in records.
#pragma once

#include <cstdint>

namespace orv {

// Whole seconds since the Unix epoch, truncated; a clock before 1970 gives 0.
std::int64_t now_seconds();

}  // namespace orv
