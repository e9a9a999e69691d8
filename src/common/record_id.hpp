// Identifiers of new vault entries and authenticator accounts.
#pragma once

#include <optional>
#include <string>

namespace orv {

// 12 random bytes as URL-safe Base64 without padding (16 characters);
// nullopt when the random source fails. 96 random bits make a clash
// negligible, so ids are never checked against each other.
std::optional<std::string> new_record_id();

}  // namespace orv
