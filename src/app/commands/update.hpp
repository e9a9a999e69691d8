// The version and update commands: app_version, check_update, install_update.
#pragma once

#include "app/bridge/command.hpp"

namespace orv::app {

void register_update_commands(CommandTable& table);

}  // namespace orv::app
