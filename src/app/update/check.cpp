/*
 * Asks the update endpoints for a manifest and decides whether it announces a newer release.
 * check_for_update fetches from each address and passes the answer to judge_manifest, which checks
 * status, manifest, version and package in that order.
 */
#include "app/update/check.hpp"

#include <cstdlib>

#include "net/https.hpp"

namespace orv::app {

namespace {

constexpr std::size_t max_manifest = std::size_t{1024} * 1024;

}  // namespace

std::vector<std::string> update_endpoints(const config::UpdateSettings& settings) {
    const char* url = std::getenv(update_url_variable);
    if (url != nullptr && *url != '\0') return {url};
    return settings.endpoints;
}

CheckResult judge_manifest(long status, std::string_view body, const config::SemVer& running) {
    if (status == 204) return std::optional<Release>();
    if (status < 200 || status > 299) return Err(CheckFailure::Status);
    auto release = parse_manifest(body);
    if (!release) return Err(CheckFailure::Manifest);
    // Tested before the package, so a manifest for the running or an older version means "no
    // update" even when it offers no download.
    if (std::is_lteq(config::semver_precedence(release->semver, running))) return std::optional<Release>();
    if (!release->package) return Err(CheckFailure::NoPackage);
    return std::optional<Release>(std::move(*release));
}

CheckResult check_for_update(const std::vector<std::string>& endpoints, const config::SemVer& running) {
    CheckResult last = Err(CheckFailure::NoEndpoint);
    for (const std::string& url : endpoints) {
        net::HttpsRequest request;
        request.url = url;
        request.headers = {{"Accept", "application/json"}};
        request.max_body = max_manifest;
        request.apart = true;  // the check at start: the program's only transfer in most runs
        auto response = net::https_get(request);
        last = response ? judge_manifest(response->status, response->body, running) : Err(CheckFailure::Network);
        // "No newer release" is a success too and ends the loop. If the first address times out
        // and the second answers 404, the result is Status, the last failure.
        if (last) return last;
    }
    return last;
}

}  // namespace orv::app
