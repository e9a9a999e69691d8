// SHA-1 and HMAC-SHA1 (breach range queries, duplicate audit, one-time codes).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace orv {

using Sha1Digest = std::array<std::uint8_t, 20>;

// Both throw std::runtime_error if libcrypto cannot compute the digest
// (only when its SHA-1 provider is unavailable or memory runs out).
Sha1Digest sha1(std::span<const std::uint8_t> data);
Sha1Digest hmac_sha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

inline Sha1Digest sha1(std::string_view text) {
    return sha1({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace orv
