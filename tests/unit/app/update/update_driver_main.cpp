// The driver with the update key made when the build was configured and an
// opener that the tests name: a test build only, never shipped.
#include <cstdlib>

#include <unistd.h>

#include "common/json.hpp"
#include "main/driver.hpp"
#include "net/fetch_helper.hpp"

int main() {
    // Transfers as the program makes them (the helper is copied beside this driver).
    if (auto helper = orv::net::fetch_helper_beside_program()) orv::net::use_fetch_helper(std::move(*helper));
    orv::config::AppContext context = orv::config::build_app_context();
    const orv::config::UpdateSettings configured = orv::config::update_settings(context);
    std::string updater;
    orv::json::Writer w(updater);
    w.begin_object().key("endpoints").begin_array();
    for (const auto& e : configured.endpoints) w.string(e);
    w.end_array().key("pubkey").string(ORV_TEST_UPDATE_PUBKEY).end_object();
    context.components["updater"] = updater;
    const char* opener = std::getenv("ORVANE_OPENER");
    return orv::app::driver::run_driver(STDIN_FILENO, std::move(context),
                                        opener ? opener : orv::platform::linux_host::default_package_opener);
}
