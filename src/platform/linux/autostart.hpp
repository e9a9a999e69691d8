// Start at login: a Desktop Entry in the user's configuration folder under
// autostart/, named by the product, starting the program with "--startup".
// Plain files, so the driver uses it as the program does.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace orv::platform::linux_host {

// The configuration folder joined with "autostart/<product>.desktop";
// nullopt when it is not known.
std::optional<std::filesystem::path> autostart_path(const UserFolders& folders, std::string_view product);

// One argument of an Exec= line: quoted, escaped inside the quotes, then
// escaped again as a Desktop Entry string value, with "%" doubled.
std::string desktop_exec_argument(std::string_view argument);

// The whole entry that starts `program` with "--startup".
std::string autostart_entry(std::string_view product, const std::filesystem::path& program);

// The entry of `product` starting `program`, in the user's folders. An entry
// counts as enabled when it can be read and is not marked Hidden; disabling
// fails when there is no entry to remove.
class DesktopAutostart final : public StartAtLogin {
public:
    DesktopAutostart(const UserFolders& folders, std::string product, std::optional<std::filesystem::path> program)
        : folders_(folders), product_(std::move(product)), program_(std::move(program)) {}
    // Fails without a known program.
    bool enable() override;
    bool disable() override;
    bool enabled() override;

private:
    const UserFolders& folders_;
    std::string product_;
    std::optional<std::filesystem::path> program_;
};

// The running executable (/proc/self/exe), or nullopt.
std::optional<std::filesystem::path> current_program();

// The program a /proc/<pid>/exe link names. Once a package upgrade has replaced
// the file, the kernel appends " (deleted)"; the new file sits at the old path.
std::filesystem::path program_from_exe_link(const std::filesystem::path& link);

}  // namespace orv::platform::linux_host
