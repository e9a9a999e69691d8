/*
 * Parses version text into a SemVer and orders two of them by precedence. Parsing peels the text
 * from the right: the build part first, then the pre-release, and what remains must be three
 * dotted numbers. Comparison leans on what parsing enforced, since it walks the pre-release text
 * as non-empty identifiers whose numbers carry no leading zeros.
 */
#include "config/semver.hpp"

#include <charconv>

namespace orv::config {

namespace {

// Refuses an empty part, a leading zero (0 passes, 01 does not), trailing characters and, through
// the error code of from_chars, values beyond 64 bits.
bool number(std::string_view part, std::uint64_t& out) {
    if (part.empty() || (part.size() > 1 && part[0] == '0')) return false;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
    return ec == std::errc() && end == part.data() + part.size();
}

bool all_digits(std::string_view id) {
    for (char c : id) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Pre-release identifiers refuse leading zeros in numbers; build ones keep them.
bool identifiers(std::string_view s, bool numbers_canonical) {
    if (s.empty()) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = s.find('.', start);
        std::string_view id = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
        if (id.empty()) return false;
        for (char c : id) {
            bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            if (!ok) return false;
        }
        // 01 is refused here, while 0a1 passes because a letter makes it text.
        if (numbers_canonical && id.size() > 1 && id[0] == '0' && all_digits(id)) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// Cuts the first identifier off rest, which becomes empty after the last one; that ends the loop
// in semver_precedence.
std::string_view next_identifier(std::string_view& rest) {
    auto dot = rest.find('.');
    std::string_view id = rest.substr(0, dot);
    rest = dot == rest.npos ? std::string_view() : rest.substr(dot + 1);
    return id;
}

// Numbers without leading zeros: the longer is the larger, so any length compares.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    bool na = all_digits(a);
    bool nb = all_digits(b);
    if (na && nb) {
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // A numeric identifier ranks below one with letters, so 1.0.0-1 precedes 1.0.0-a.
    if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::strong_ordering semver_precedence(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; std::is_neq(c)) return c;
    if (auto c = a.minor <=> b.minor; std::is_neq(c)) return c;
    if (auto c = a.patch <=> b.patch; std::is_neq(c)) return c;
    // false orders before true, so the side with an empty pre, the release, is the greater; two
    // releases are equal.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
    std::string_view ra = a.pre;
    std::string_view rb = b.pre;
    while (!ra.empty() && !rb.empty()) {
        if (auto c = compare_identifier(next_identifier(ra), next_identifier(rb)); std::is_neq(c)) return c;
    }
    // The shared identifiers all matched, so the side with some left is greater: alpha precedes
    // alpha.1.
    return !ra.empty() <=> !rb.empty();
}

std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    // The build is split off first because it may contain hyphens: in 1.0.0+a-b the hyphen must
    // not start a pre-release.
    if (auto plus = text.find('+'); plus != text.npos) {
        v.build = std::string(text.substr(plus + 1));
        if (!identifiers(v.build, false)) return std::nullopt;
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != text.npos) {
        v.pre = std::string(text.substr(dash + 1));
        if (!identifiers(v.pre, true)) return std::nullopt;
        text = text.substr(0, dash);
    }
    auto d1 = text.find('.');
    auto d2 = d1 == text.npos ? text.npos : text.find('.', d1 + 1);
    if (d2 == text.npos || text.find('.', d2 + 1) != text.npos) return std::nullopt;
    if (!number(text.substr(0, d1), v.major) || !number(text.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
        !number(text.substr(d2 + 1), v.patch))
        return std::nullopt;
    return v;
}

}  // namespace orv::config
