/*
 * Builds the one command table by passing it to each register function in turn. CommandTable::find
 * returns the first match, so a repeated name would go to the earlier group.
 */
#include "app/bridge/command.hpp"
#include "app/commands/contents.hpp"
#include "app/commands/shell.hpp"
#include "app/commands/tools.hpp"
#include "app/commands/totp.hpp"
#include "app/commands/update.hpp"
#include "app/commands/vault.hpp"

namespace orv::app {

CommandTable build_command_table() {
    CommandTable table;
    register_shell_commands(table);
    register_totp_commands(table);
    register_vault_commands(table);
    register_contents_commands(table);
    register_update_commands(table);
    register_tools_commands(table);
    return table;
}

}  // namespace orv::app
