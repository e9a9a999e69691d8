// The settings file "config.json" and the data paths of the stores.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_context.hpp"
#include "platform/platform.hpp"

namespace orv::app {

struct Config {
    std::optional<std::string> vault_path;
    bool autostart_initialized = false;
    bool discreet = false;
};

// The application data folder: the user's data folder joined with the
// identifier. nullopt when it is not known.
std::optional<std::filesystem::path> app_data_dir(const platform::UserFolders& folders,
                                                  const config::AppContext& ctx);
std::optional<std::filesystem::path> settings_path(const platform::UserFolders& folders,
                                                   const config::AppContext& ctx);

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
