// The shell's commands: window and tray identity, start at login.
#pragma once

#include "app/bridge/command.hpp"

namespace orv::app {

void register_shell_commands(CommandTable& table);

}  // namespace orv::app
