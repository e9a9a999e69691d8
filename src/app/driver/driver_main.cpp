#include <chrono>
#include <cstdlib>

#include <unistd.h>

#include "app/driver/driver.hpp"
#include "net/https.hpp"

int main() {
    // Lets tests see a stalled transfer fail in seconds rather than 30.
    if (const char* stall = std::getenv("ORVANE_DRIVER_STALL_SECONDS")) {
        if (const long s = std::atol(stall); s > 0) orv::net::cap_stall_timeout(std::chrono::seconds(s));
    }
    return orv::app::driver::run_driver(STDIN_FILENO);
}
