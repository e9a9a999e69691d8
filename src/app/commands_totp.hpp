// The authenticator store's commands.
#pragma once

#include "app/command.hpp"

namespace orv::app {

void register_totp_commands(CommandTable& table);

}  // namespace orv::app
