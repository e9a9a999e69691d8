/*
 * Decides which window operations and commands a page may call. build_permissions grants each
 * listed operation to the local "main" window, and operation_allowed later matches a window label
 * against those grants. Commands do not use the grants; they depend on one flag and on whether the
 * caller is local.
 */
#include "config/permissions.hpp"

#include <fnmatch.h>

#include <stdexcept>

namespace orv::config {

namespace {

// Every operation the page's bridge can name.
constexpr std::string_view window_operations[] = {
    "window.close",          "window.internal_toggle_maximize", "window.minimize",
    "window.start_dragging", "window.toggle_maximize",
};

bool valid_pattern(const std::string& pattern) {
    // An unbalanced bracket is the only way fnmatch's syntax can go wrong.
    int depth = 0;
    for (char c : pattern) {
        if (c == '[') ++depth;
        // A "]" with no open bracket is an ordinary character to fnmatch, so it does not count:
        // "a]" passes and "[a" is refused.
        if (c == ']' && depth > 0) --depth;
    }
    return !pattern.empty() && depth == 0;
}

bool matches(const std::vector<PermissionGrant>& grants, std::string_view label, bool local) {
    std::string l(label);
    for (const auto& g : grants) {
        // A grant covers either local or non-local callers, not both.
        if (g.local != local) continue;
        for (const auto& w : g.windows) {
            if (fnmatch(w.c_str(), l.c_str(), 0) == 0) return true;
        }
    }
    return false;
}

}  // namespace

CommandPermissions build_permissions() {
    CommandPermissions p;
    for (auto op : window_operations) {
        PermissionGrant grant{true, {"main"}};
        for (const auto& w : grant.windows) {
            if (!valid_pattern(w)) throw std::runtime_error("invalid window pattern " + w);
        }
        p.allowed[std::string(op)].push_back(std::move(grant));
    }
    return p;
}

// A matching denial wins over any grant, and an operation found in neither map is refused.
bool operation_allowed(const CommandPermissions& p, std::string_view operation, std::string_view label,
                       bool local) {
    if (auto it = p.denied.find(operation); it != p.denied.end() && matches(it->second, label, local))
        return false;
    auto it = p.allowed.find(operation);
    return it != p.allowed.end() && matches(it->second, label, local);
}

bool command_allowed(const CommandPermissions& p, std::string_view label, bool local) {
    (void)label;
    return local && !p.commands_gated;
}

std::string refusal_text(std::string_view operation) { return std::string(operation) + " not allowed"; }

}  // namespace orv::config
