// Start at login: a Desktop Entry in $XDG_CONFIG_HOME/autostart named by the
// product, starting the program with "--startup". Plain files, so the driver
// uses it as the program does.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_context.hpp"

namespace orv::app {

inline constexpr std::string_view startup_flag = "--startup";

// $XDG_CONFIG_HOME if absolute, else ~/.config; joined with
// "autostart/<product>.desktop". nullopt when neither is known.
std::optional<std::filesystem::path> autostart_path(const config::AppContext& ctx);

// One argument of an Exec= line: quoted, escaped inside the quotes, then
// escaped again as a Desktop Entry string value, with "%" doubled.
std::string desktop_exec_argument(std::string_view argument);

// The whole entry that starts `program` with "--startup".
std::string autostart_entry(const config::AppContext& ctx, const std::filesystem::path& program);

bool enable_autostart(const config::AppContext& ctx, const std::filesystem::path& program);
// Fails when there is no entry to remove.
bool disable_autostart(const config::AppContext& ctx);
// An entry counts as enabled when it can be read and is not marked Hidden.
bool autostart_enabled(const config::AppContext& ctx);

// The running executable (/proc/self/exe), or nullopt.
std::optional<std::filesystem::path> current_program();

// The program a /proc/<pid>/exe link names. Once a package upgrade has replaced
// the file, the kernel appends " (deleted)"; the new file sits at the old path.
std::filesystem::path program_from_exe_link(const std::filesystem::path& link);

}  // namespace orv::app
