/*
 * Answers the commands that create, open, lock and re-key the vault, manage its recovery code, and
 * export, restore or move its file. Most handlers call a method of the shared app.vault; some ask
 * the file itself, so they can answer while the vault is locked. Create and both unlocks take
 * fresh_vault_locator, and the later changes take vault_locator. Export, restore and move are left
 * to functions in the app namespace that bring their own error keys.
 */
#include "app/commands/vault.hpp"

#include "app/app.hpp"
#include "app/bridge/args.hpp"
#include "app/error_keys.hpp"
#include "app/settings/paths.hpp"
#include "app/settings/settings.hpp"
#include "app/vault_transfer.hpp"
#include "common/read_file.hpp"
#include "vault/vault_file.hpp"

namespace orv::app {

namespace {

using vault::Done;
using vault::VaultError;

Outcome fail_vault(VaultError error) { return fail(vault_error_key(error)); }

// The value inside Done carries nothing for the page, so success is null.
Outcome answer(const Result<Done, VaultError>& done) { return done ? ok_null() : fail_vault(done.error()); }

Outcome create_vault(App& app, Args& args) {
    SecretString password = args.secret("masterPassword");
    const std::string level = args.text("level");
    const bool with_recovery = args.boolean("withRecovery");
    auto code = app.vault.create(fresh_vault_locator(app), password.view(), level, with_recovery);
    if (!code) return fail_vault(code.error());
    auto& recovery = *code;
    // Success without a recovery code answers null; a code goes out as a secret. A failed creation
    // has already returned above.
    return recovery ? ok_secret(*recovery) : ok_null();
}

Outcome unlock_vault(App& app, Args& args) {
    SecretString password = args.secret("masterPassword");
    // The locator, not a path, goes to unlock, so app.vault resolves the location itself.
    return answer(app.vault.unlock(fresh_vault_locator(app), password.view()));
}

Outcome unlock_vault_recovery(App& app, Args& args) {
    SecretString recovery = args.secret("recovery");
    return answer(app.vault.unlock_with_recovery(fresh_vault_locator(app), recovery.view()));
}

Outcome lock_vault(App& app, Args&) {
    app.vault.lock();
    return ok_null();
}

Outcome is_unlocked(App& app, Args&) { return ok_bool(app.vault.is_unlocked()); }

// Asks app.vault, while vault_has_recovery reads the file and so needs a path.
Outcome has_recovery(App& app, Args&) { return ok_bool(app.vault.has_recovery()); }

// Tries three sources in turn and never answers an error key: the level app.vault holds, then the
// one read from the file, then default_level when no path can be resolved.
Outcome vault_level(App& app, Args&) {
    if (auto level = app.vault.level()) return ok_text(*level);
    const auto path = resolve_vault_path(app.services.folders, app.context);
    if (!path) return ok_text(vault::default_level);
    return ok_text(vault::read_vault_file_level(*path));
}

Outcome vault_has_recovery(App& app, Args&) {
    const auto path = resolve_vault_path(app.services.folders, app.context);
    if (!path) return fail(errors::internal);
    return ok_bool(vault::vault_file_has_recovery(*path));
}

Outcome change_level(App& app, Args& args) {
    SecretString password = args.secret("masterPassword");
    const std::string level = args.text("level");
    return answer(app.vault.change_level(vault_locator(app), password.view(), level));
}

Outcome change_master_password(App& app, Args& args) {
    SecretString current = args.secret("current");
    SecretString next = args.secret("new");
    return answer(app.vault.change_password(vault_locator(app), current.view(), next.view()));
}

// Hands over only the new password; change_master_password also passes the current one.
Outcome reset_master_password(App& app, Args& args) {
    SecretString next = args.secret("new");
    return answer(app.vault.reset_password(vault_locator(app), next.view()));
}

Outcome setup_recovery(App& app, Args&) {
    auto code = app.vault.setup_recovery(vault_locator(app));
    return code ? ok_secret(*code) : fail_vault(code.error());
}

Outcome remove_recovery(App& app, Args&) { return answer(app.vault.remove_recovery(vault_locator(app))); }

// The suffix in the C++ name keeps it apart from app::export_vault, which it calls; the table
// registers it without the suffix. The same goes for restore and move.
Outcome export_vault_command(App& app, Args&) {
    auto copied = app::export_vault(app);
    // The error is already a key, so it goes to fail directly and not through fail_vault. A held
    // false is still a success and reaches the page as false.
    return copied ? ok_bool(*copied) : fail(copied.error());
}

Outcome restore_vault_command(App& app, Args&) {
    auto restored = app::restore_vault(app);
    return restored ? ok_bool(*restored) : fail(restored.error());
}

// Answers whether the file's metadata can be read, so a file that is there but cannot be looked at
// counts as not existing. An unresolved path is an error, not false.
Outcome vault_exists(App& app, Args&) {
    const auto path = resolve_vault_path(app.services.folders, app.context);
    if (!path) return fail(errors::internal);
    return ok_bool(metadata_readable(*path));
}

Outcome vault_location(App& app, Args&) {
    const auto path = resolve_vault_path(app.services.folders, app.context);
    if (!path) return fail(errors::internal);
    return ok_text(path_text(*path));
}

Outcome change_vault_location_command(App& app, Args&) {
    auto moved = app::change_vault_location(app);
    return moved ? ok_text(*moved) : fail(moved.error());
}

Outcome set_discreet(App& app, Args& args) {
    const bool on = args.boolean("on");
    const auto path = settings_path(app.services.folders, app.context);
    if (!path) return fail(errors::internal);
    // The change is given as a function that sets one field, so this command leaves the other
    // settings alone. A missing path and a failed update both answer "e.internal".
    if (!update_settings(*path, [on](Config& c) { c.discreet = on; })) return fail(errors::internal);
    return ok_null();
}

}  // namespace

// A handler missing here cannot be called by the page, since it has internal linkage.
void register_vault_commands(CommandTable& table) {
    table.add("create_vault", create_vault);
    table.add("unlock_vault", unlock_vault);
    table.add("unlock_vault_recovery", unlock_vault_recovery);
    table.add("lock_vault", lock_vault);
    table.add("is_unlocked", is_unlocked);
    table.add("has_recovery", has_recovery);
    table.add("vault_level", vault_level);
    table.add("vault_has_recovery", vault_has_recovery);
    table.add("change_level", change_level);
    table.add("change_master_password", change_master_password);
    table.add("reset_master_password", reset_master_password);
    table.add("setup_recovery", setup_recovery);
    table.add("remove_recovery", remove_recovery);
    table.add("export_vault", export_vault_command);
    table.add("restore_vault", restore_vault_command);
    table.add("vault_exists", vault_exists);
    table.add("vault_location", vault_location);
    table.add("change_vault_location", change_vault_location_command);
    table.add("set_discreet", set_discreet);
}

}  // namespace orv::app
