/*
 * Builds the table that command names are looked up in by letting each group of commands add its
 * own; a group not called here stays out of the table.
 */
#include "app/command.hpp"
#include "app/commands_contents.hpp"
#include "app/commands_shell.hpp"
#include "app/commands_tools.hpp"
#include "app/commands_totp.hpp"
#include "app/commands_update.hpp"
#include "app/commands_vault.hpp"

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
