// Asking the update server whether a newer release exists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/update/manifest.hpp"
#include "common/result.hpp"
#include "config/app_context.hpp"

namespace orv::app {

// Points the update check at another server (tests on loopback).
inline constexpr const char* update_url_variable = "ORVANE_UPDATE_URL";

enum class CheckFailure : std::uint8_t {
    NoEndpoint,  // nothing to ask
    Network,     // unreachable, TLS, time-out
    Status,      // neither 204 nor 2xx
    Manifest,    // unreadable manifest
    NoPackage,   // newer release without a download for this platform
};

// Newer release, or nullopt when there is none.
using CheckResult = Result<std::optional<Release>, CheckFailure>;

// The addresses to ask, in order: ORVANE_UPDATE_URL when set and not empty,
// else the configured endpoints.
std::vector<std::string> update_endpoints(const config::UpdateSettings& settings);

// Judges one answer of the update server against the running version.
CheckResult judge_manifest(long status, std::string_view body, const config::SemVer& running);

// Asks each endpoint in turn; the first definite answer counts.
CheckResult check_for_update(const std::vector<std::string>& endpoints, const config::SemVer& running);

}  // namespace orv::app
