/*
 * Answers the commands on the authenticator store, which is kept apart from the vault with its own
 * state in app.totp, its own file and its own master password. Commands that touch the file go
 * through at_totp_path, which finds the location first and then runs the handler's lambda. Those
 * that need only app.totp skip it, so they still answer when the data folder cannot be determined.
 * Results end as a value, null or a key from totp_error_key.
 */
#include "app/commands/totp.hpp"

#include <filesystem>
#include <optional>

#include "app/app.hpp"
#include "app/bridge/answer_records.hpp"
#include "app/bridge/args.hpp"
#include "app/error_keys.hpp"
#include "app/settings/paths.hpp"
#include "common/json.hpp"
#include "totp/accounts.hpp"
#include "totp/lifecycle.hpp"

namespace orv::app {

namespace {

using totp::TotpError;

// Uses the authenticator's own mapping: Locked is "e.totpLocked" here and "e.locked" for the
// vault, so the page can tell which store is meant. A wrong password has the same key in both.
Outcome fail_totp(TotpError error) { return fail(totp_error_key(error)); }

Outcome answer(const Result<Done, TotpError>& done) { return done ? ok_null() : fail_totp(done.error()); }

// Writes the rows in the order they come; no rows give an empty array.
template <class T>
std::string json_list(const std::vector<T>& rows) {
    std::string out;
    json::Writer w(out);
    w.begin_array();
    for (const T& row : rows) write_json(w, row);
    w.end_array();
    return out;
}

// Runs `op` on the authenticator file's location, or answers "e.internal"
// when the data folder cannot be determined.
template <class Op>
Outcome at_totp_path(App& app, Op&& op) {
    // Resolved anew on each call. The lambda runs before this function returns, which is why
    // handlers can capture their local passwords and inputs by reference.
    const std::optional<std::filesystem::path> path = resolve_totp_path(app.services.folders, app.context);
    if (!path) return fail(errors::internal);
    return op(*path);
}

Outcome totp_exists(App& app, Args&) {
    // The totp:: prefix matters: inside this namespace the plain name is the command itself.
    return at_totp_path(app, [](const auto& path) { return ok_bool(totp::totp_exists(path)); });
}

Outcome totp_is_unlocked(App& app, Args&) { return ok_bool(totp::totp_is_unlocked(app.totp)); }

// Asks the file, so it needs the path but not app.totp. has_totp_recovery asks the state in
// app.totp instead and needs no path; the two names are easy to mix up.
Outcome totp_has_recovery(App& app, Args&) {
    return at_totp_path(app, [](const auto& path) { return ok_bool(totp::totp_has_recovery(path)); });
}

Outcome has_totp_recovery(App& app, Args&) { return ok_bool(totp::has_totp_recovery(app.totp)); }

Outcome create_totp(App& app, Args& args) {
    SecretString password = args.secret("masterPassword");
    const bool with_recovery = args.boolean("withRecovery");
    return at_totp_path(app, [&](const auto& path) {
        auto code = totp::create_totp(app.totp, path, password.view(), with_recovery);
        if (!code) return fail_totp(code.error());
        // Two layers: the outer Result says whether creation worked, the inner optional whether
        // there is a recovery code. Success without a code answers null, and the code itself goes
        // out as a secret.
        return *code ? ok_secret(**code) : ok_null();
    });
}

Outcome unlock_totp(App& app, Args& args) {
    SecretString password = args.secret("masterPassword");
    return at_totp_path(
        app, [&](const auto& path) { return answer(totp::unlock_totp(app.totp, path, password.view())); });
}

Outcome unlock_totp_recovery(App& app, Args& args) {
    SecretString recovery = args.secret("recovery");
    return at_totp_path(app, [&](const auto& path) {
        return answer(totp::unlock_totp_recovery(app.totp, path, recovery.view()));
    });
}

Outcome lock_totp(App& app, Args&) {
    totp::lock_totp(app.totp);
    return ok_null();
}

Outcome list_totp(App& app, Args&) {
    auto text = totp_list_text(app.totp);
    return text ? ok_json(std::move(*text)) : fail_totp(text.error());
}

// Fails with a key when the store gives no codes, for example "e.totpLocked" for Locked.
Outcome totp_codes(App& app, Args&) {
    auto codes = totp::totp_codes(app.totp);
    return codes ? ok_json(json_list(*codes)) : fail_totp(codes.error());
}

Outcome add_totp(App& app, Args& args) {
    TotpInput input = args.totp_input("input");
    return at_totp_path(app, [&](const auto& path) {
        // The texts are moved out of input, so it must not be read after this call. The values go
        // by position: label, issuer, secret, digits, period.
        auto id = totp::add_totp(app.totp, path,
                                 {std::move(input.label), std::move(input.issuer), std::move(input.secret),
                                  input.digits, input.period});
        return id ? ok_text(*id) : fail_totp(id.error());
    });
}

Outcome delete_totp(App& app, Args& args) {
    const std::string id = args.text("id");
    return at_totp_path(app, [&](const auto& path) { return answer(totp::delete_totp(app.totp, path, id)); });
}

Outcome setup_totp_recovery(App& app, Args&) {
    return at_totp_path(app, [&](const auto& path) {
        // Here a success always carries a code, so there is one layer to unwrap, unlike in
        // create_totp.
        auto code = totp::setup_totp_recovery(app.totp, path);
        return code ? ok_secret(*code) : fail_totp(code.error());
    });
}

Outcome remove_totp_recovery(App& app, Args&) {
    return at_totp_path(app, [&](const auto& path) { return answer(totp::remove_totp_recovery(app.totp, path)); });
}

// Passes on only the new password, whereas change_totp_master_password also hands over the current
// one.
Outcome reset_totp_master_password(App& app, Args& args) {
    SecretString next = args.secret("new");
    return at_totp_path(app, [&](const auto& path) {
        return answer(totp::reset_totp_master_password(app.totp, path, next.view()));
    });
}

Outcome change_totp_master_password(App& app, Args& args) {
    SecretString current = args.secret("current");
    SecretString next = args.secret("new");
    return at_totp_path(app, [&](const auto& path) {
        return answer(totp::change_totp_master_password(app.totp, path, current.view(), next.view()));
    });
}

}  // namespace

// The names are shared with the vault's commands in one table, which is why most of these carry
// "totp" in them.
void register_totp_commands(CommandTable& table) {
    table.add("totp_exists", totp_exists);
    table.add("totp_is_unlocked", totp_is_unlocked);
    table.add("totp_has_recovery", totp_has_recovery);
    table.add("create_totp", create_totp);
    table.add("unlock_totp", unlock_totp);
    table.add("lock_totp", lock_totp);
    table.add("list_totp", list_totp);
    table.add("totp_codes", totp_codes);
    table.add("add_totp", add_totp);
    table.add("delete_totp", delete_totp);
    table.add("has_totp_recovery", has_totp_recovery);
    table.add("change_totp_master_password", change_totp_master_password);
    table.add("setup_totp_recovery", setup_totp_recovery);
    table.add("remove_totp_recovery", remove_totp_recovery);
    table.add("unlock_totp_recovery", unlock_totp_recovery);
    table.add("reset_totp_master_password", reset_totp_master_password);
}

}  // namespace orv::app
