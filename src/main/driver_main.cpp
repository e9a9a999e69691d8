/*
 * Entry point of the test driver: without arguments it applies the stall setting, installs the
 * fetch helper if one is found, and lets run_driver serve standard input. Both network settings
 * come first, so they hold for the first request's transfers.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "main/driver.hpp"
#include "net/fetch_helper.hpp"
#include "net/https.hpp"

namespace {

constexpr const char* usage =
    "usage: orvane-driver < requests\n"
    "Serves the program's commands for tests: one JSON request per line on standard input,\n"
    "one answer per line on standard output.\n"
    "A test tool, left inspectable on purpose: unlike the program it keeps core dumps and\n"
    "lets processes of the same user attach to it and read /proc/PID/mem, so tests can\n"
    "scan its memory for secrets.\n";

}  // namespace

int main(int argc, char** argv) {
    // Any argument ends the run here: --help prints to stdout and returns 0, anything else prints
    // to stderr and returns 2.
    if (argc > 1) {
        const bool asked = std::strcmp(argv[1], "--help") == 0;
        std::fputs(usage, asked ? stdout : stderr);
        return asked ? 0 : 2;
    }
    // Lets tests see a stalled transfer fail in seconds rather than 30.
    if (const char* stall = std::getenv("ORVANE_DRIVER_STALL_SECONDS")) {
        // Text that does not start with a number reads as 0, and zero or less leaves the timeout
        // alone.
        if (const long s = std::atol(stall); s > 0) orv::net::cap_stall_timeout(std::chrono::seconds(s));
    }
    // Transfers as the program makes them.
    if (auto helper = orv::net::fetch_helper_beside_program()) orv::net::use_fetch_helper(std::move(*helper));
    return orv::app::driver::run_driver(STDIN_FILENO);
}
