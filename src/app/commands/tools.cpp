#include "app/commands/tools.hpp"

#include <string>

#include "app/app.hpp"
#include "app/bridge/answer_records.hpp"
#include "app/bridge/args.hpp"
#include "app/error_keys.hpp"
#include "app/settings/paths.hpp"
#include "common/read_file.hpp"
#include "common/secret.hpp"
#include "vault/audits.hpp"
#include "vault/breach.hpp"
#include "vault/csv.hpp"
#include "vault/entries.hpp"

namespace orv::app {

namespace {

using vault::VaultError;

constexpr std::string_view copy_failed_key = errors::copy_failed;

Outcome fail_vault(VaultError error) { return fail(vault_error_key(error)); }

Outcome check_pwned(App& app, Args& args) {
    const std::string id = args.text("id");
    auto password = vault::entry_password(app.vault, id);
    if (!password) return fail_vault(password.error());
    // Queried without the vault lock; the copy goes whatever the answer.
    auto count = vault::pwned_count(*password);
    wipe(*password);
    return count ? ok_int(*count) : fail(breach_error_key(count.error()));
}

Outcome check_all_pwned(App& app, Args&) {
    auto rows = vault::audit_rows(app.vault);
    if (!rows) return fail_vault(rows.error());
    auto counts = vault::pwned_counts(std::move(*rows));
    if (!counts) return fail(breach_error_key(counts.error()));
    std::string out;
    json::Writer w(out);
    w.begin_array();
    for (const vault::PwnedCount& c : *counts) write_json(w, c);
    w.end_array();
    return ok_json(std::move(out));
}

Outcome import_csv(App& app, Args&) {
    if (!app.vault.is_unlocked()) return fail_vault(VaultError::Locked);
    platform::DialogRequest request;
    request.kind = platform::DialogKind::OpenFile;
    request.filters = {{"CSV", {"csv"}}};
    const auto chosen = app.services.dialogs.run(request);
    if (!chosen) return ok_uint(0);
    auto read = read_file(*chosen);
    if (!read) return fail_vault(VaultError::Io);
    // The file holds the passwords in the clear: wiped once the rows are made.
    const WipedString text(std::move(*read));
    auto rows = vault::csv_entries(text);
    if (!rows) return fail(csv_error_key(rows.error()));
    // The rows are all made before the vault is touched: the lock is held
    // only for the appends and the one write.
    const auto where = vault_locator(app);
    if (!where()) return fail_vault(VaultError::Io);
    auto added = vault::import_entries(app.vault, where, std::move(*rows));
    return added ? ok_uint(*added) : fail_vault(added.error());
}

// Every copy carries the hint that keeps it out of clipboard histories.
Outcome copy_password(App& app, Args& args) {
    const std::string id = args.text("id");
    auto password = vault::entry_password(app.vault, id);
    if (!password) return fail_vault(password.error());
    const bool copied = app.services.clipboard.set_text(*password, /*secret=*/true);
    wipe(*password);
    return copied ? ok_null() : fail(copy_failed_key);
}

Outcome copy_text(App& app, Args& args) {
    const SecretString text = args.secret("text");
    return app.services.clipboard.set_text(text.str(), /*secret=*/true) ? ok_null() : fail(copy_failed_key);
}

Outcome clear_clipboard(App& app, Args&) {
    return app.services.clipboard.clear() ? ok_null() : fail_vault(VaultError::Io);
}

}  // namespace

void register_tools_commands(CommandTable& table) {
    table.add("check_pwned", check_pwned);
    table.add("check_all_pwned", check_all_pwned);
    table.add("import_csv", import_csv);
    table.add("copy_password", copy_password);
    table.add("copy_text", copy_text);
    table.add("clear_clipboard", clear_clipboard);
}

}  // namespace orv::app
