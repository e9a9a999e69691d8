// Where the stores keep their files.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_context.hpp"
#include "platform/platform.hpp"

namespace orv::app {

// Default names, chosen by an exact comparison of the identifier with
// "com.tavlin.app" (the disguised build keeps innocuous names).
struct DefaultNames {
    std::string_view vault_file;
    std::string_view totp_file;
    std::string_view subfolder;  // made by change_vault_location
};
DefaultNames default_names(std::string_view identifier);

// The settings' `vault_path` when set (unchecked, even when empty), else
// the data folder joined with the default vault name. nullopt when the data
// folder cannot be determined.
std::optional<std::filesystem::path> resolve_vault_path(const platform::UserFolders& folders,
                                                        const config::AppContext& ctx);
// resolve_vault_path kept from one write to the next, so a write does not
// read the settings file again: forgotten when the vault opens, moves or is
// restored, and resolved anew at the next use.
class VaultPathCache {
public:
    VaultPathCache(const platform::UserFolders& folders, const config::AppContext& ctx)
        : folders_(folders), ctx_(ctx) {}
    std::optional<std::filesystem::path> resolve();
    void forget();

private:
    const platform::UserFolders& folders_;
    const config::AppContext& ctx_;
    std::mutex mu_;
    std::optional<std::filesystem::path> path_;
};
// The authenticator file cannot be moved: always in the data folder.
std::optional<std::filesystem::path> resolve_totp_path(const platform::UserFolders& folders,
                                                       const config::AppContext& ctx);

// A location as the page sees it: invalid UTF-8 becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace orv::app
