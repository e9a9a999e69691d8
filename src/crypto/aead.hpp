// XChaCha20-Poly1305 encryption of store contents and wrapped keys.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.hpp"
#include "common/secret.hpp"
#include "crypto/crypto_error.hpp"

namespace orv {

inline constexpr std::size_t aead_key_size = 32;
inline constexpr std::size_t aead_nonce_size = 24;
inline constexpr std::size_t aead_tag_size = 16;

struct SealedBlob {
    std::vector<std::uint8_t> nonce;       // 24 fresh random bytes
    std::vector<std::uint8_t> ciphertext;  // plaintext length + 16, tag last
};

// Encrypts under a 32-byte key with a fresh nonce and no associated data.
// Fails with CryptoError::Random or CryptoError::Encrypt.
Result<SealedBlob, CryptoError> encrypt_blob(const SecretBytes& key, std::span<const std::uint8_t> plaintext);

// The same encryption in place, for payloads of megabytes where a second
// buffer costs more than the cipher: `buffer` holds the plaintext followed by
// aead_tag_size spare bytes and ends up holding the ciphertext, tag last.
// Returns the fresh nonce. Fails like encrypt_blob, and with Encrypt when
// the buffer is shorter than a tag. The caller wipes the buffer either way.
Result<std::vector<std::uint8_t>, CryptoError> encrypt_in_place(const SecretBytes& key,
                                                                std::span<std::uint8_t> buffer);

// Fails with CryptoError::Decrypt when the nonce is not 24 bytes or the
// ciphertext does not authenticate; nothing of it is released then.
Result<SecretBytes, CryptoError> decrypt_blob(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                              std::span<const std::uint8_t> ciphertext);

// The same decryption in place: `buffer` holds the ciphertext, tag last, and
// ends with the plaintext in its first bytes (their count returned). Fails
// like decrypt_blob. The caller wipes the buffer either way.
Result<std::size_t, CryptoError> decrypt_in_place(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                                  std::span<std::uint8_t> buffer);

}  // namespace orv
