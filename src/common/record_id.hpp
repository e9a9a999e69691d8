// Identifiers of new vault entries and authenticator accounts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv {

// 12 random bytes as URL-safe Base64 without padding (16 characters);
// nullopt when the random source fails. 96 random bits make a clash
// negligible, so ids are never checked against each other.
std::optional<std::string> new_record_id();

// `count` such ids from one draw of the random source, for a bulk import
// (one system call instead of one per row); nullopt when it fails.
std::optional<std::vector<std::string>> new_record_ids(std::size_t count);

}  // namespace orv
