// Identifiers of new vault entries and authenticator accounts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/base64.hpp"
#include "common/random.hpp"

namespace orv {

// 12 random bytes as URL-safe Base64 without padding (16 characters);
// nullopt when the random source fails. 96 random bits make a clash
// negligible, so ids are never checked against each other.
inline std::optional<std::string> new_record_id() {
    std::array<std::uint8_t, 12> raw{};
    if (!random_bytes(raw.data(), raw.size())) return std::nullopt;
    return base64url_encode(raw.data(), raw.size());
}

}  // namespace orv
