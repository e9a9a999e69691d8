// Transfers marked apart run in a short-lived helper process (orvane-fetch)
// rather than here: libcurl and the TLS, SSH, LDAP and Kerberos libraries
// under it would otherwise stay mapped for the rest of the program's life,
// about 4.4 MB of code and tables for the one update check at start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "net/https.hpp"

namespace orv::net {

// Sends the later transfers marked apart through the helper at `path`;
// called once at start, before any transfer.
void use_fetch_helper(std::string path);
// The helper in use, or null: transfers run in this process.
const std::string* fetch_helper();

// The helper's file beside the running executable, when it is there.
std::optional<std::string> fetch_helper_beside_program();

namespace fetch_wire {

// What the helper writes: body chunks as 'b', length (4 bytes) and bytes,
// then once 'e', the outcome (0: done, else the failure kind + 1), the
// status (8 bytes), the detail's length (4 bytes) and the detail. Host byte
// order: both ends are the same build.
inline constexpr char body_frame = 'b';
inline constexpr char end_frame = 'e';

std::vector<std::string> request_args(const HttpsRequest& request, long stall_cap_seconds);
// The request and stall cap of the helper's arguments (after its own name).
std::optional<std::pair<HttpsRequest, long>> parse_request_args(const std::vector<std::string_view>& args);

std::string body(std::string_view chunk);
std::string end(const Result<long, HttpsError>& outcome);

// The outcome the helper's frames on `fd` tell; the sink gets the body until
// it refuses a chunk, after which the rest is read and dropped so that the
// end frame still tells the status. A stream that ends early or holds
// anything else is a Request failure.
Result<long, HttpsError> read_answer(int fd, const BodySink& sink);

}  // namespace fetch_wire

// The transfer run by the helper; the sink gets the body as it arrives.
Result<long, HttpsError> fetch_in_helper(const std::string& helper, const HttpsRequest& request,
                                         long stall_cap_seconds, const BodySink& sink);

}  // namespace orv::net
