// A small blocking HTTPS client (libcurl) for the few places that use the
// network: the breach range query and updates. Every call builds its own
// handle, so any worker thread may call at any time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace orv::net {

struct HttpsRequest {
    std::string url;  // https:// only; anything else fails as Request
    std::vector<std::pair<std::string, std::string>> headers;
    std::size_t max_body = std::size_t{10} * 1024 * 1024;  // bytes of the final answer's body
    long max_redirects = 5;                                // followed, https only
    std::chrono::seconds connect_timeout{30};              // connection and TLS handshake
    // No byte for this long fails, counted from the start (connecting
    // included) and restarted by every byte of any answer.
    std::chrono::seconds stall_timeout{30};
    // In the fetch helper, when the process has one (fetch_helper.hpp): for
    // the rare transfer of a long-lived process, which would otherwise keep
    // libcurl and its libraries mapped for good; each costs a process start
    // and a TLS set-up of its own (about 0.1 s), too much for a burst.
    bool apart = false;
};

enum class HttpsFailure : std::uint8_t {
    Request,   // no final status and headers: address, connection, TLS, scheme, redirects,
               // a close before the headers ended
    Stalled,   // no byte for the stall time, before or during the body (see status)
    Body,      // the body broke: short of its length or chunked end, or an
               // HTTP/1 body without either (it ends at a close TLS cannot vouch for)
    TooLarge,  // the body went over max_body
    Sink,      // the sink refused a chunk (or writing the file failed)
};

struct HttpsError {
    HttpsFailure kind = HttpsFailure::Request;
    long status = 0;     // the final answer's status when its headers were in, else 0
                         // (so 0 tells a failure before the headers from one in the body)
    std::string detail;  // libcurl's message, for logs only
};

struct HttpsResponse {
    long status = 0;
    std::string body;
};

// GET; any status is an answer (the caller judges it), the body kept in memory.
Result<HttpsResponse, HttpsError> https_get(const HttpsRequest& request);

// GET streaming the final answer's body to `sink` (max_body still applies);
// gives the status. The sink returns false to stop with Sink.
using BodySink = std::function<bool(std::string_view chunk)>;
Result<long, HttpsError> https_get(const HttpsRequest& request, const BodySink& sink);

// GET writing the final answer's body to the open descriptor `fd`.
Result<long, HttpsError> https_download(const HttpsRequest& request, int fd);

// Trusted roots: the system's (its folder of roots named by subject hash),
// plus those of the file named by ORVANE_CA_FILE when set (test servers on
// loopback).
inline constexpr const char* system_ca_folder = "/etc/ssl/certs";
inline constexpr const char* extra_ca_variable = "ORVANE_CA_FILE";

// Shortens every stall time-out of this process to at most `cap` (the test
// driver's setting; the program never calls it).
void cap_stall_timeout(std::chrono::seconds cap);

}  // namespace orv::net
