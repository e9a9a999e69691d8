// Argon2id (version 0x13) key derivation and the security levels.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/result.hpp"
#include "common/secret.hpp"
#include "crypto/crypto_error.hpp"

namespace orv {

struct KdfParams {
    std::uint32_t mem_kib = 0;
    std::uint32_t iterations = 0;
    std::uint32_t parallelism = 0;

    bool operator==(const KdfParams&) const = default;
};

// Recovery wraps always use these; they are never stored.
inline constexpr KdfParams recovery_params{65536, 3, 1};

// Memory costs above this are refused as a Kdf failure, so a stored file
// stating an absurd cost cannot exhaust memory. The highest cost we write
// is 524288 KiB ("parano").
inline constexpr std::uint32_t max_kdf_mem_kib = 4194304;

// The costliest level, "parano".
inline constexpr KdfParams parano_params{524288, 5, 1};

// Nor may a stored cost hold unlock for ever: the work (memory times passes)
// is capped at 16 times that of the costliest level, and lanes at 16.
inline constexpr std::uint64_t max_kdf_work = 16 * std::uint64_t{parano_params.mem_kib} * parano_params.iterations;
inline constexpr std::uint32_t max_kdf_lanes = 16;

// The check made before any derivation, the caps above included; a stored
// cost is refused by it before anything is derived.
bool kdf_params_ok(const KdfParams& params);

// "parano" and "fort" (exact, case-sensitive); every other text is "normal".
KdfParams level_params(std::string_view level);

// 32 bytes of Argon2id from the password's bytes and the salt. Fails with
// CryptoError::Kdf on rejected parameters, a salt under 8 bytes, or a
// failed derivation.
Result<SecretBytes, CryptoError> derive_key(std::string_view password, std::span<const std::uint8_t> salt,
                                            const KdfParams& params);

}  // namespace orv
