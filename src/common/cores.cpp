/*
 * Counts the calling thread's allowed cores from its scheduler mask, never giving less than 1.
 */
#include "common/cores.hpp"

#include <sched.h>

namespace orv {

std::size_t cores_to_run_on() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // A kernel mask wider than cpu_set_t fails here too.
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    const int count = CPU_COUNT(&cpus);
    return count > 1 ? static_cast<std::size_t>(count) : 1;
}

}  // namespace orv
