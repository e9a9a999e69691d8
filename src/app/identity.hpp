// The window's and the tray's identity: a level key and the program's name,
// or the decoy notepad while the disguise is on.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace orv::app {

struct App;

struct IdentityState {
    std::mutex mu;  // keeps a disguise and a level change from interleaving
    bool disguised = false;
};

// "key-<level>-<theme>": only "parano" and "fort" select their colours,
// only "light" the white tile (exact, case-sensitive).
std::string level_icon(std::string_view level, std::string_view theme);
// The notepad when `on`, else the level icon.
std::string identity_icon(bool on, std::string_view level, std::string_view theme);

// Window first (icon, then title), then the tray (icon, tooltip; failures
// ignored). Returns the error key when the window refuses its icon or title.
std::optional<std::string> apply_identity(App& app, bool on, const std::string& title, std::string_view level,
                                          std::string_view theme);

// Changes only the window's icon; does nothing while disguised.
std::optional<std::string> apply_level_icon(App& app, std::string_view level, std::string_view theme);

}  // namespace orv::app
