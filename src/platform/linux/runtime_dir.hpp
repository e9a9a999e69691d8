// The program's private run-time folder (instance socket, tray icon files).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace orv::platform::linux_host {

// $XDG_RUNTIME_DIR/<identifier> when set and absolute, else
// /tmp/<identifier>-<uid>. Created 0700; refused when it is a symlink, not
// ours, or open to others.
std::optional<std::filesystem::path> private_runtime_dir(std::string_view identifier);

}  // namespace orv::platform::linux_host
