// libsodium picks its fastest Argon2 and ChaCha20 code in sodium_init.
#pragma once

namespace orv::detail {

// sodium_init, once; false if libsodium cannot start.
bool sodium_ready();

}  // namespace orv::detail
