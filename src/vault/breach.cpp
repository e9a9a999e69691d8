/*
 * Asks a range service how often passwords appear in known breaches. Each password is hashed with
 * SHA-1, and only the first 5 of the 40 hex digits go into the URL; the service answers with many
 * suffixes, and count_in_range looks for the right one locally. pwned_counts does this row by row,
 * one blocking request at a time, and gives up at the first error.
 */
#include "vault/breach.hpp"

#include <charconv>
#include <cstdlib>

#include "common/utf8.hpp"
#include "crypto/sha1.hpp"
#include "net/https.hpp"
#include "vault/groups.hpp"

namespace orv::vault {

namespace {

// The 40 hex digits of a SHA-1 digest less the 5 sent as prefix; it must change together with the
// substr calls in pwned_count.
constexpr std::size_t suffix_length = 35;

std::string sha1_hex_upper(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const Sha1Digest d = sha1(text);
    std::string hex;
    hex.reserve(d.size() * 2);
    for (std::uint8_t b : d) {
        hex += digits[b >> 4];
        hex += digits[b & 0x0f];
    }
    return hex;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ascii_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal with one optional sign; anything else, or out of range, is 0.
std::int64_t read_count(std::string_view text) {
    text = trim_white_space(text);
    std::size_t first_digit = 0;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);  // from_chars knows only "-"
    } else if (!text.empty() && text.front() == '-') {
        first_digit = 1;
    }
    // Insists on a digit after the sign. This also turns "+-5" into 0, since the "-" left after
    // dropping the "+" is not a digit.
    if (text.size() <= first_digit || !is_digit(text[first_digit])) return 0;
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Trailing text makes the whole count 0: "1,234" stops at the comma and does not read as 1.
    // Overflow ends here too.
    if (ec != std::errc() || ptr != end) return 0;
    return value;
}

std::string range_url(std::string_view prefix) {
    // Trailing slashes are stripped so that a configured base with or without one gives the same
    // URL.
    std::string base = range_service_url();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/range/" + std::string(prefix);
}

}  // namespace

std::string range_service_url() {
    // An empty variable counts as unset. It is read again for each request.
    const char* set = std::getenv(range_url_variable);
    return set != nullptr && *set != '\0' ? std::string(set) : std::string(default_range_url);
}

std::int64_t count_in_range(std::string_view body, std::string_view suffix) {
    while (!body.empty()) {
        const std::size_t eol = body.find('\n');
        std::string_view line = body.substr(0, eol);
        // The last line may lack a newline. Without the npos case, eol + 1 would wrap to 0 and the
        // loop would never end.
        body = eol == std::string_view::npos ? std::string_view() : body.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        // Lines with a key of another length are passed over, so a malformed line does not spoil
        // the rest of the answer.
        if (key.size() != suffix_length || !equal_ascii_nocase(key, suffix)) continue;
        // The first match decides, even when its count is unreadable and comes back as 0.
        return read_count(line.substr(colon + 1));
    }
    return 0;
}

Result<std::int64_t, BreachError> pwned_count(std::string_view password) {
    const std::string hex = sha1_hex_upper(password);
    net::HttpsRequest request;
    request.url = range_url(std::string_view(hex).substr(0, 5));
    // Asks for filler lines, so the size of the encrypted answer says less about which prefix was
    // queried.
    request.headers = {{"Add-Padding", "true"}};
    request.max_body = range_body_cap;
    auto response = net::https_get(request);
    if (!response) {
        // Before the status and headers are in (a stall included) the query
        // failed; after them it is the body that broke, unless the status
        // had already refused the query.
        const long status = response.error().status;
        return Err(status == 0 || status >= 400 ? BreachError::Failed : BreachError::Unreadable);
    }
    if (response->status >= 400) return Err(BreachError::Failed);
    if (!is_valid_utf8(response->body)) return Err(BreachError::Unreadable);
    return count_in_range(response->body, std::string_view(hex).substr(5));
}

Result<std::vector<PwnedCount>, BreachError> pwned_counts(std::vector<AuditRow> rows) {
    std::vector<PwnedCount> counts;
    for (AuditRow& row : rows) {
        // Entries without a password cost no request and get no result.
        if (row.password.empty()) continue;
        auto count = pwned_count(row.password.view());
        row.password = SecretString();  // wiped as soon as it has been asked about
        // Counts already gathered are discarded, so a caller never mistakes a partial list for a
        // full one.
        if (!count) return Err(count.error());
        // A count of 0 is kept as well, so the result has a row for each non-empty password.
        counts.push_back({std::move(row.id), std::move(row.name), *count});
    }
    return counts;
}

}  // namespace orv::vault
