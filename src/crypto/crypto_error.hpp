// The failure kinds of the key derivation and the blob encryption.
#pragma once

#include <cstdint>

namespace orv {

enum class CryptoError : std::uint8_t {
    Kdf = 0,      // Argon2id parameters rejected, or the derivation failed
    Encrypt = 1,  // the encryption failed
    Decrypt = 2,  // nonce not 24 bytes, or the ciphertext does not authenticate
    Random = 3,   // the random source failed
};

}  // namespace orv
