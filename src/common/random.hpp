// The operating system's cryptographic random source.
#pragma once

#include <cstddef>

namespace orv {

// Fills `out` with `size` random bytes from getrandom(2); false when the
// source fails (the caller reports its own Crypto kind).
bool random_bytes(void* out, std::size_t size);

}  // namespace orv
