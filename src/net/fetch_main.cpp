// orvane-fetch: one HTTPS transfer for the program, which starts it for each
// one (see fetch_helper.hpp). Arguments: the request (fetch_wire); standard
// output: the body and the outcome as frames.
#include <signal.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "common/write_all.hpp"
#include "net/fetch_helper.hpp"
#include "net/https.hpp"

namespace {}  // namespace

int main(int argc, char** argv) {
    // A program that stopped reading ends the transfer through a failed write.
    ::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto parsed = orv::net::fetch_wire::parse_request_args(args);
    if (!parsed) return 2;
    auto& [request, cap] = *parsed;
    if (cap > 0) orv::net::cap_stall_timeout(std::chrono::seconds(cap));
    const orv::net::BodySink frames = [](std::string_view chunk) {
        return orv::write_all(STDOUT_FILENO, orv::net::fetch_wire::body(chunk));
    };
    const auto outcome = orv::net::https_get(request, frames);
    return orv::write_all(STDOUT_FILENO, orv::net::fetch_wire::end(outcome)) ? 0 : 1;
}
