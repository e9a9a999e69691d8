// The authenticator store's commands.
#pragma once

#include "app/bridge/command.hpp"

namespace orv::app {

void register_totp_commands(CommandTable& table);

}  // namespace orv::app
