// Where the stores keep their files.
#pragma once

#include <filesystem>
#include <functional>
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
// resolve_vault_path bound to `ctx`, for the vault operations that resolve
// the location themselves (under the file's write lock).
std::function<std::optional<std::filesystem::path>()> vault_path_resolver(const platform::UserFolders& folders,
                                                                          const config::AppContext& ctx);
// The authenticator file cannot be moved: always in the data folder.
std::optional<std::filesystem::path> resolve_totp_path(const platform::UserFolders& folders,
                                                       const config::AppContext& ctx);

// A location as the page sees it: invalid UTF-8 becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace orv::app
