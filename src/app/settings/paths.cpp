/*
 * Works out where the vault and authenticator files lie, from the data folder, the identifier and,
 * for the vault alone, the settings file. VaultPathCache puts a mutex and a remembered result in
 * front of resolve_vault_path, and forget() must follow a change of location for resolve() to
 * notice it.
 */
#include "app/settings/paths.hpp"

#include "app/settings/settings.hpp"
#include "common/utf8.hpp"

namespace orv::app {

DefaultNames default_names(std::string_view identifier) {
    if (identifier == "com.tavlin.app") return {"notes.dat", "cache.dat", "Tavlin"};
    return {"vault.orvane", "totp.orvane", "Orvane"};
}

std::optional<std::filesystem::path> resolve_vault_path(const platform::UserFolders& folders,
                                                        const config::AppContext& ctx) {
    auto dir = app_data_dir(folders, ctx);
    auto settings = settings_path(folders, ctx);
    if (!dir || !settings) return std::nullopt;
    Config config = load_settings(*settings);
    if (config.vault_path) return std::filesystem::path(*config.vault_path);
    return *dir / default_names(ctx.identity.identifier).vault_file;
}

std::optional<std::filesystem::path> VaultPathCache::resolve() {
    std::lock_guard hold(mu_);
    // Resolving under the lock lets simultaneous first callers share one read of the settings. A
    // nullopt is not remembered, so the next call tries again.
    if (!path_) path_ = resolve_vault_path(folders_, ctx_);
    return path_;
}

void VaultPathCache::forget() {
    std::lock_guard hold(mu_);
    path_.reset();
}

std::optional<std::filesystem::path> resolve_totp_path(const platform::UserFolders& folders,
                                                       const config::AppContext& ctx) {
    auto dir = app_data_dir(folders, ctx);
    if (!dir) return std::nullopt;
    return *dir / default_names(ctx.identity.identifier).totp_file;
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace orv::app
