// The settings file "config.json" and the data paths of the stores.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_context.hpp"

namespace orv::app {

struct Config {
    std::optional<std::string> vault_path;
    bool autostart_initialized = false;
    bool discreet = false;
};

// The user's home folder: $HOME if absolute, else the user database's entry.
std::optional<std::filesystem::path> home_dir();

// The application data folder: $XDG_DATA_HOME if absolute, else
// ~/.local/share, joined with the identifier. nullopt when neither is known.
std::optional<std::filesystem::path> app_data_dir(const config::AppContext& ctx);
std::optional<std::filesystem::path> settings_path(const config::AppContext& ctx);

std::optional<Config> parse_settings(std::string_view bytes);
// Never fails: anything unreadable gives the defaults.
Config load_settings(const std::filesystem::path& path);
// Written through a fresh temporary file and a rename; false on failure.
bool save_settings(const std::filesystem::path& path, const Config& config);

// The exact text of the settings file for `config`.
std::string settings_text(const Config& config);

// One read-modify-write of the settings file, serialised with every other
// one in the process; false when the save fails.
bool update_settings(const std::filesystem::path& path, const std::function<void(Config&)>& change);

}  // namespace orv::app
