#include "app/vault_transfer.hpp"

#include <unistd.h>

#include "app/app.hpp"
#include "app/error_keys.hpp"
#include "app/settings/paths.hpp"
#include "app/settings/settings.hpp"
#include "common/atomic_file.hpp"
#include "common/read_file.hpp"
#include "common/utf8.hpp"
#include "vault/vault_backup.hpp"
#include "vault/vault_file.hpp"

namespace orv::app {

namespace {

namespace fs = std::filesystem;

const std::string internal{errors::internal};

std::vector<platform::FileFilter> backup_filters() { return {{"Orvane", {"orvane"}}}; }

// The answers of a dialog that name no place in the file system.
bool usable(const fs::path& chosen) { return !chosen.empty(); }

}  // namespace

Result<bool, std::string> export_vault(App& app) {
    const auto source = resolve_vault_path(app.services.folders, app.context);
    if (!source) return Err{internal};
    if (!metadata_readable(*source)) return Err{std::string(errors::not_found)};

    platform::DialogRequest request;
    request.kind = platform::DialogKind::SaveFile;
    request.suggested_name = "orvane-backup.orvane";
    request.filters = backup_filters();
    const auto chosen = app.services.dialogs.run(request);
    if (!chosen) return false;
    if (!usable(*chosen)) return Err{internal};

    // Through the durable writer: a failed copy (a full disk) leaves an
    // older backup there exactly as it was, and no fragment of the new one.
    const auto bytes = read_file(*source);
    if (!bytes) return Err{std::string(errors::copy_failed)};
    AtomicWriteOptions options;
    options.fallback_name = vault::vault_fallback_name;
    options.make_folders = false;
    options.unique_temp = true;
    if (write_file_atomic(*chosen, *bytes, options) != AtomicWrite::Ok)
        return Err{std::string(errors::copy_failed)};
    return true;
}

Result<bool, std::string> restore_vault(App& app) {
    platform::DialogRequest request;
    request.kind = platform::DialogKind::OpenFile;
    request.filters = backup_filters();
    const auto chosen = app.services.dialogs.run(request);
    if (!chosen) return false;
    if (!usable(*chosen)) return Err{internal};
    const auto bytes = read_file(*chosen);
    if (!bytes) return Err{internal};
    if (!vault::is_valid_backup(*bytes)) return Err{std::string(errors::bad_backup)};
    auto restored = vault::restore_vault_file(app.vault, fresh_vault_locator(app), *bytes);
    if (!restored) return Err{std::string(vault_error_key(restored.error()))};
    return true;
}

Result<std::string, std::string> change_vault_location(App& app) {
    // Held throughout: a write that waits for it resolves the new location after.
    auto hold = app.vault.hold_file();
    const auto current = resolve_vault_path(app.services.folders, app.context);
    if (!current) return Err{internal};

    platform::DialogRequest request;
    request.kind = platform::DialogKind::PickFolder;
    const auto chosen = app.services.dialogs.run(request);
    if (!chosen) return path_text(*current);
    // The setting keeps the location as text; a path that text cannot hold
    // exactly would send later writes elsewhere.
    if (!usable(*chosen) || !is_valid_utf8(chosen->native())) return Err{internal};

    const DefaultNames names = default_names(app.context.identity.identifier);
    const fs::path target = *chosen / names.subfolder / names.vault_file;
    if (target.lexically_normal() == current->lexically_normal()) return path_text(*current);
    if (metadata_readable(target)) return Err{std::string(errors::vault_at_location)};
    if (!make_private_dirs(target.parent_path())) return Err{internal};

    const bool had_file = metadata_readable(*current);
    if (had_file) {
        const auto bytes = read_file(*current);
        AtomicWriteOptions options;
        options.fallback_name = vault::vault_fallback_name;
        if (!bytes || write_file_atomic(target, *bytes, options) != AtomicWrite::Ok) {
            return Err{std::string(errors::copy_failed)};
        }
    }

    const auto settings = settings_path(app.services.folders, app.context);
    if (!settings) return Err{internal};
    if (!update_settings(*settings, [&](Config& c) { c.vault_path = target.native(); })) return Err{internal};
    // Before the write lock goes: a waiting write resolves the new location.
    app.vault_path.forget();

    // Only once the setting names the copy; a failure leaves a spare copy, never none.
    if (had_file) (void)::unlink(current->c_str());
    return path_text(target);
}

}  // namespace orv::app
