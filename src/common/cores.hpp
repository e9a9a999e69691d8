// How many cores this process may run on, for work that is only worth a
// thread when the thread gets a core of its own.
#pragma once

#include <cstddef>

namespace orv {

// The cores of the process's affinity mask; 1 when it cannot be read.
std::size_t cores_to_run_on();

}  // namespace orv
