// The breach check: the Pwned Passwords range query (k-anonymity: only five
// hex digits of the SHA-1 digest leave the process).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "vault/audits.hpp"

namespace orv::vault {

enum class BreachError : std::uint8_t {
    Failed,      // no status and headers (network, TLS, redirects, a cut or a stall
                 // before they ended) or a status >= 400
    Unreadable,  // the body broke, stalled, went over the cap or is not UTF-8
};

struct PwnedCount {
    std::string id;
    std::string name;
    std::int64_t count = 0;
};

inline constexpr std::size_t range_body_cap = std::size_t{10} * 1024 * 1024;
inline constexpr const char* range_url_variable = "ORVANE_PWNED_URL";
inline constexpr const char* default_range_url = "https://api.pwnedpasswords.com";

// ORVANE_PWNED_URL when set, else the public service; read at every query.
std::string range_service_url();

// The count on the first line of a range answer whose suffix equals
// `suffix` (35 hex digits, any letter case); 0 when none matches or the
// count does not read as a signed 64-bit number.
std::int64_t count_in_range(std::string_view body, std::string_view suffix);

// One range query for the password. Needs no vault state and no lock.
Result<std::int64_t, BreachError> pwned_count(std::string_view password);

// One query per row, in order, skipping empty passwords; the first failure
// ends the walk and nothing is answered. The rows are consumed, so every
// password copy is wiped on return.
Result<std::vector<PwnedCount>, BreachError> pwned_counts(std::vector<AuditRow> rows);

}  // namespace orv::vault
