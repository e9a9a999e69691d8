/*
 * Finds the user's home, data and configuration folders from the environment, accepting absolute
 * paths only and falling back to the password database for home.
 */
#include "platform/linux/user_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace orv::platform::linux_host {

namespace fs = std::filesystem;

namespace {

// The variable when it names an absolute folder, else `fallback` below home.
std::optional<fs::path> base_folder(const XdgFolders& folders, const char* variable, const fs::path& fallback) {
    const char* set = std::getenv(variable);
    // Unset, empty and relative values all fall through: XDG_DATA_HOME="data" with HOME="/home/u"
    // gives "/home/u/.local/share".
    if (set != nullptr && set[0] == '/') return fs::path(set);
    auto home = folders.home();
    if (!home) return std::nullopt;
    return *home / fallback;
}

}  // namespace

std::optional<fs::path> XdgFolders::home() const {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return fs::path(home);
    // getpwuid_r stores its strings here and pw_dir points into them, so the path must be copied
    // out before buf goes.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found null, hence both tests.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return fs::path(found->pw_dir);
    }
    return std::nullopt;
}

std::optional<fs::path> XdgFolders::data_home() const {
    return base_folder(*this, "XDG_DATA_HOME", fs::path(".local") / "share");
}

std::optional<fs::path> XdgFolders::config_home() const {
    return base_folder(*this, "XDG_CONFIG_HOME", ".config");
}

}  // namespace orv::platform::linux_host
