// Giving the freed heap of a closed store back to the system.
#pragma once

namespace orv {

// Returns the free memory of every malloc arena to the system. Called once
// a store has locked (its buffers were wiped as they were freed, and a
// multi-megabyte vault would otherwise stay resident until the next unlock)
// and when the worker pool goes idle.
void release_free_heap();

}  // namespace orv
