// The host operations the page may call. The program's own commands are not
// listed: they are open to the program's own page and to nothing else.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orv::config {

struct PermissionGrant {
    bool local = true;                 // the program's own page only
    std::vector<std::string> windows;  // glob patterns over window labels
};

struct CommandPermissions {
    std::map<std::string, std::vector<PermissionGrant>, std::less<>> allowed;
    std::map<std::string, std::vector<PermissionGrant>, std::less<>> denied;
    bool commands_gated = false;
};

// Throws std::runtime_error on a window pattern that does not parse.
CommandPermissions build_permissions();

// Whether the page in window `label` (local: served by the program) may call `operation`.
bool operation_allowed(const CommandPermissions& p, std::string_view operation, std::string_view label,
                       bool local);

// Whether a program command may be called from such a page.
bool command_allowed(const CommandPermissions& p, std::string_view label, bool local);

// The one text a refused call gets.
std::string refusal_text(std::string_view operation);

}  // namespace orv::config
