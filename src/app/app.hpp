// The application handle every command task receives.
#pragma once

#include "app/command.hpp"
#include "app/identity.hpp"
#include "app/worker_pool.hpp"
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
    IdentityState identity;
    totp::TotpState totp;
    vault::VaultState vault;
    WorkerPool workers;  // last: joined first, while everything above still lives
};

}  // namespace orv::app
