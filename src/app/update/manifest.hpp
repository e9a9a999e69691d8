// The update manifest: which release the update server offers and where
// this platform's package of it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/semver.hpp"

namespace orv::app {

// The key of this build's entry under the manifest's `platforms`.
inline constexpr std::string_view platform_key = "linux-x86_64";

struct PackageLink {
    std::string url;
    std::string signature;  // Base64 of the .minisig file
};

struct Release {
    std::string version;  // exactly as the manifest gives it
    config::SemVer semver;
    std::string notes;                   // "" when the release has none
    std::optional<PackageLink> package;  // none when this platform has no download
};

// Reads a manifest: a JSON object with a semantic `version`, optional string
// `notes` and RFC 3339 `pub_date` (null counts as absent), and the download
// either as top-level `url` and `signature` or under `platforms`.
// A repeated `version`, `notes` or `pub_date` makes the manifest unreadable.
std::optional<Release> parse_manifest(std::string_view body);

// RFC 3339 date-time: "2024-02-29T12:00:00Z", fractions and offsets allowed.
bool is_rfc3339(std::string_view text);

}  // namespace orv::app
