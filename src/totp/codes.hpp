// Time-based one-time codes (RFC 6238 over HMAC-SHA1, RFC 4226 truncation).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "totp/entry.hpp"

namespace orv::totp {

inline constexpr std::uint32_t default_digits = 6;
inline constexpr std::uint32_t default_period = 30;
inline constexpr std::uint32_t max_digits = 9;  // 10^9 still fits the 31-bit value's range

// RFC 4648 Base32, lenient as typed secrets are: "=" is skipped anywhere and
// lower case is accepted; any other character fails. Pending bits (fewer
// than 8) at the end are dropped, so one character gives no bytes.
std::optional<std::vector<std::uint8_t>> base32_decode(std::string_view text);

// The code at Unix time `now`, or nullopt when the secret does not decode
// to at least one byte or `digits` is outside 1 to 9. A period of 0 divides
// by 1 here; callers pass 30 for it.
std::optional<std::string> totp_code(std::string_view secret, std::uint32_t digits, std::uint32_t period,
                                     std::uint64_t now);

struct TotpCode {
    std::string id;
    std::string code;  // or a row of "-" when it cannot be computed
    std::uint32_t remaining = 0;
    std::uint32_t period = 0;
};

// One row per entry in stored order, all at the same time `now`.
std::vector<TotpCode> totp_code_items(const std::vector<TotpEntry>& entries, std::uint64_t now);

}  // namespace orv::totp
