// Sealing a long payload piece by piece: byte for byte what encrypt_in_place
// seals in one call (XChaCha20-Poly1305, no associated data), so a writer can
// encode and write each piece while it is still in cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.hpp"
#include "common/secret.hpp"
#include "crypto/aead.hpp"
#include "crypto/crypto_error.hpp"

namespace orv {

class SealStream {
public:
    // Every piece but the last is a whole number of cipher blocks.
    static constexpr std::size_t block_size = 64;

    SealStream() = default;
    ~SealStream();
    SealStream(const SealStream&) = delete;
    SealStream& operator=(const SealStream&) = delete;

    // Starts under a fresh nonce, returned. Fails with CryptoError::Random or
    // CryptoError::Encrypt (no library, a key that is not 32 bytes).
    Result<std::vector<std::uint8_t>, CryptoError> start(const SecretBytes& key);
    // Starts under `nonce` (24 bytes); false like start's Encrypt.
    bool start(const SecretBytes& key, std::span<const std::uint8_t> nonce);
    // Encrypts the next piece of the message where it lies. False, with the
    // piece untouched, when the stream is not started, an earlier piece was
    // not a whole number of blocks, or the message would grow past what the
    // cipher allows.
    bool seal(std::span<std::uint8_t> piece);
    // The tag over the whole message; the stream is then spent.
    bool finish(std::span<std::uint8_t> tag);

private:
    void forget();

    std::array<std::uint8_t, 32> subkey_{};
    std::array<std::uint8_t, 12> nonce_{};
    // libsodium's Poly1305 state, kept opaque so the header needs no sodium.h.
    alignas(16) std::array<unsigned char, 256> mac_{};
    std::uint64_t sealed_ = 0;
    bool started_ = false;
};

}  // namespace orv
