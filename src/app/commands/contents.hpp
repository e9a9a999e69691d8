// The vault workspace's commands: entries, groups, generators and audits.
#pragma once

#include "app/bridge/command.hpp"

namespace orv::app {

void register_contents_commands(CommandTable& table);

}  // namespace orv::app
