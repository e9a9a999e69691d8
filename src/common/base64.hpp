// Base64 (RFC 4648 section 4, strict) and the URL-safe form used for ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The encoders and the decoder are plain table lookups, not constant-time:
// they are for public bytes only (ciphertexts, nonces, salts, wrapped keys,
// ids, digests).

// Standard alphabet, padded with "=" to a multiple of four characters.
std::string base64_encode(const std::uint8_t* data, std::size_t size);
inline std::string base64_encode(const std::vector<std::uint8_t>& v) { return base64_encode(v.data(), v.size()); }
// The same text appended to `out`, for callers that build a larger text.
void base64_append(std::string& out, const std::uint8_t* data, std::size_t size);
// The length of the standard padded text for `size` bytes.
constexpr std::size_t base64_length(std::size_t size) { return (size + 2) / 3 * 4; }

// Strict decoding: only the 64 characters and "=" exactly as the encoder
// writes them, zero leftover bits, no white space. The empty text is no bytes.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// URL-safe alphabet without padding (new entry and account ids).
std::string base64url_encode(const std::uint8_t* data, std::size_t size);

// RFC 4648 Base32, most significant bit first, without "=".
std::string base32_encode(const std::uint8_t* data, std::size_t size);

}  // namespace orv
