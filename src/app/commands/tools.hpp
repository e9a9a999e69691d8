// The password tools reached from the workspace and settings: breach
// check, CSV import and the clipboard.
#pragma once

#include "app/bridge/command.hpp"

namespace orv::app {

void register_tools_commands(CommandTable& table);

}  // namespace orv::app
