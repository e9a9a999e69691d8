// The two Argon2id back ends behind derive_key, exposed for tests and the
// benchmark. Both write `out` in full and zero it on failure.
#pragma once

#include <cstdint>
#include <span>

#include "crypto/kdf.hpp"

namespace orv::detail {

// libsodium crypto_pwhash: one lane and a 16-byte salt only.
bool argon2id_sodium(std::span<std::uint8_t> out, std::span<const std::uint8_t> password,
                     std::span<const std::uint8_t> salt, const KdfParams& params);

// libargon2 argon2_ctx, any salt from 8 bytes and any lane count, with
// min(lanes, cores) threads. The secret and associated data are empty for
// derive_key.
bool argon2id_libargon2(std::span<std::uint8_t> out, std::span<const std::uint8_t> password,
                        std::span<const std::uint8_t> salt, std::span<const std::uint8_t> secret,
                        std::span<const std::uint8_t> ad, const KdfParams& params);

}  // namespace orv::detail
