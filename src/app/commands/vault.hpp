// The commands of the vault's lifecycle, its file and its location.
#pragma once

#include "app/bridge/command.hpp"

namespace orv::app {

void register_vault_commands(CommandTable& table);

}  // namespace orv::app
