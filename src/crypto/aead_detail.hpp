// The AEAD with an explicit nonce and associated data, as used by
// encrypt_blob and decrypt_blob (which pass no associated data).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/secret.hpp"

namespace orv::detail {

std::optional<std::vector<std::uint8_t>> xchacha_seal(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                                      std::span<const std::uint8_t> ad,
                                                      std::span<const std::uint8_t> plaintext);

// Seals in place: `buffer` is the plaintext followed by aead_tag_size spare
// bytes, and becomes the ciphertext, tag last.
bool xchacha_seal_in_place(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                           std::span<const std::uint8_t> ad, std::span<std::uint8_t> buffer);

std::optional<SecretBytes> xchacha_open(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                        std::span<const std::uint8_t> ad,
                                        std::span<const std::uint8_t> ciphertext);

}  // namespace orv::detail
