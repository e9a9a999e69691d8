#include "crypto/sodium_ready.hpp"

#include <sodium.h>

namespace orv::detail {

bool sodium_ready() {
    // Thread-safe one-time initialisation of the static.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace orv::detail
