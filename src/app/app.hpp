// The application handle every command task receives.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

#include "app/bridge/command.hpp"
#include "app/bridge/worker_pool.hpp"
#include "app/identity.hpp"
#include "app/settings/paths.hpp"
#include "common/heap.hpp"
#include "config/app_context.hpp"
#include "platform/platform.hpp"
#include "totp/session.hpp"
#include "vault/vault_state.hpp"

namespace orv::app {

struct App {
    App(const config::AppContext& context, platform::Services services)
        : App(context, services, build_command_table()) {}
    App(const config::AppContext& context, platform::Services services, CommandTable commands)
        : context(context), services(services), commands(std::move(commands)) {}

    const config::AppContext& context;
    platform::Services services;
    const CommandTable commands;
    VaultPathCache vault_path{services.folders, context};
    IdentityState identity;
    // Ends the process with the exit code and does not return (a successful
    // install_update): the program leaves its loop first, the driver exits.
    std::function<void(int)> quit = [](int code) { std::quick_exit(code); };
    totp::TotpState totp;
    vault::VaultState vault;
    // Last: joined first, while everything above still lives. While a store
    // is open its next command reuses the heap the last one freed: given back,
    // every page of a large answer would be mapped afresh, which costs more
    // than building it. Locked, what a burst freed (a TLS session, a locked
    // store's copies) goes back to the system instead of idling in the heap.
    WorkerPool workers{[this] {
        if (!vault.is_unlocked() && !totp.is_unlocked()) release_free_heap();
    }};
};

// Where the open vault's changes go: the kept location.
inline vault::VaultLocator vault_locator(App& app) {
    return [&app] { return app.vault_path.resolve(); };
}

// For the commands that open the vault, move it or restore it: the location
// is read from the settings anew, and kept for the writes that follow.
inline vault::VaultLocator fresh_vault_locator(App& app) {
    app.vault_path.forget();
    return vault_locator(app);
}

}  // namespace orv::app
