// Semantic versions (major.minor.patch[-pre][+build]).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::config {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;
    std::string build;
};

std::optional<SemVer> parse_semver(std::string_view text);

// Semantic-version precedence: build metadata is ignored, a pre-release
// ranks below its release, identifiers compare numerically or in ASCII order.
std::strong_ordering semver_precedence(const SemVer& a, const SemVer& b);

}  // namespace orv::config
