// Semantic-version precedence, the order the update check relies on.
#include <gtest/gtest.h>

#include "config/semver.hpp"

namespace orv::config {
namespace {

// A text that does not parse is recorded as a failure and replaced by a default SemVer, so the
// comparison loops go on without reading an empty optional.
SemVer v(const char* text) {
    auto parsed = parse_semver(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(SemVer{});
}

TEST(SemVerPrecedence, AscendingChainIsStrictlyOrdered) {
    // Neighbours differ by one rule each: numbers compare by value (beta.2 before beta.11),
    // numeric identifiers come before text, and a pre-release comes before its release. The 20-
    // and 21-digit identifiers do not fit in 64 bits, while the last major version is the largest
    // that does.
    const char* chain[] = {
        "0.9.9",
        "0.10.0",
        "0.58.2-0",
        "0.58.2-alpha",
        "0.58.2-alpha.1",
        "0.58.2-alpha.beta",
        "0.58.2-beta",
        "0.58.2-beta.2",
        "0.58.2-beta.11",
        "0.58.2-rc.1",
        "0.58.2",
        "0.58.10",
        "1.0.0-1",
        "1.0.0-99999999999999999999",
        "1.0.0-100000000000000000000",
        "1.0.0-A",
        "1.0.0-a",
        "1.0.0",
        "2.0.0",
        "18446744073709551615.0.0",
    };
    const std::size_t n = std::size(chain);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            // The positions in the chain give the expected order, so all 400 pairs are checked,
            // both ways round and each version against itself.
            auto expected = i <=> j;
            EXPECT_TRUE(semver_precedence(v(chain[i]), v(chain[j])) == expected) << chain[i] << " vs " << chain[j];
        }
    }
}

TEST(SemVerPrecedence, BuildMetadataIsIgnored) {
    const std::pair<const char*, const char*> equal[] = {
        {"0.58.2+build.7", "0.58.2"}, {"0.58.2+a", "0.58.2+b"}, {"1.0.0-rc.1+x", "1.0.0-rc.1"}};
    for (const auto& [a, b] : equal) EXPECT_TRUE(semver_precedence(v(a), v(b)) == 0) << a << " vs " << b;
}

// The rule applies to identifiers made of digits alone: "0a" counts as text, and build metadata is
// exempt.
TEST(SemVerPrecedence, NumericPreReleaseIdentifiersHaveNoLeadingZeros) {
    EXPECT_FALSE(parse_semver("1.0.0-01").has_value());
    EXPECT_FALSE(parse_semver("1.0.0-rc.00").has_value());
    EXPECT_TRUE(parse_semver("1.0.0-0a").has_value());
    EXPECT_TRUE(parse_semver("1.0.0+001").has_value());
}

}  // namespace
}  // namespace orv::config
