/*
 * Answers commands on entries and groups, makes passwords and passphrases, and runs the weak,
 * duplicate and old password audits. Handlers read the arguments they need by name from Args, call
 * an operation, mostly on the shared app.vault, and turn its Result into one Outcome: a value on
 * success, an error key on failure. Operations that change the vault also get a locator, a
 * callable that yields the location of the vault file when called. The handlers have internal
 * linkage, so they can be reached from outside only through the table that
 * register_contents_commands fills.
 */
#include "app/commands/contents.hpp"

#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/bridge/answer_records.hpp"
#include "app/bridge/args.hpp"
#include "app/error_keys.hpp"
#include "app/settings/paths.hpp"
#include "common/json.hpp"
#include "common/secret.hpp"
#include "vault/audits.hpp"
#include "vault/entries.hpp"
#include "vault/generators.hpp"
#include "vault/groups.hpp"

namespace orv::app {

namespace {

using vault::VaultError;

// The key regenerate_password answers when no password could be made.
constexpr std::string_view gen_failed_key = errors::gen_failed;

Outcome fail_vault(VaultError error) { return fail(vault_error_key(error)); }

// The write_item overloads are picked by type: this plain function wins for strings, the vector
// version for lists, and the general template for records. It has to stand before the vector
// version, whose body would otherwise send std::string items to the record template.
void write_item(json::Writer& w, const std::string& text) { w.string(text); }

template <class T>
void write_item(json::Writer& w, const T& record) {
    write_json(w, record);
}

// Calls write_item again for each item, so lists of strings, of records and of lists all work. An
// empty vector still writes an empty array, so the page gets a list and not null.
template <class T>
void write_item(json::Writer& w, const std::vector<T>& items) {
    w.begin_array();
    for (const T& item : items) write_item(w, item);
    w.end_array();
}

// Results are written straight into one JSON text, without a tree.
template <class T>
Outcome answer_json(const Result<T, VaultError>& result) {
    // The error is handled before any text is built, so a failure never leaves half a JSON text in
    // the answer.
    if (!result) return fail_vault(result.error());
    std::string out;
    json::Writer w(out);
    write_item(w, *result);
    return ok_json(std::move(out));
}

Outcome answer(const Result<vault::Done, VaultError>& result) {
    return result ? ok_null() : fail_vault(result.error());
}

// A Result holding false is a success: it passes the test and answers false. Only a held error
// becomes an error key.
Outcome answer(const Result<bool, VaultError>& result) {
    return result ? ok_bool(*result) : fail_vault(result.error());
}

// The editable part of an entry, as the operations take it. The input's
// password is moved out, so no copy of it stays behind here.
vault::Entry entry_contents(EntryInput& input) {
    vault::Entry e;
    e.take_editable(input);
    return e;
}

// The list arrives as finished JSON text and is moved into the answer, so it does not pass through
// answer_json.
Outcome list_entries(App& app, Args&) {
    auto text = entry_list_text(app.vault);
    return text ? ok_json(std::move(*text)) : fail_vault(text.error());
}

Outcome reveal_password(App& app, Args& args) {
    const std::string id = args.text("id");
    auto password = vault::entry_password(app.vault, id);
    return password ? ok_secret(*password) : fail_vault(password.error());
}

Outcome add_entry(App& app, Args& args) {
    EntryInput input = args.entry_input("input");
    // The locator is handed over uncalled, so the operation itself decides when to resolve the
    // location. On success the page gets the new entry's id as text.
    auto id = vault::add_entry(app.vault, vault_locator(app), entry_contents(input));
    return id ? ok_text(*id) : fail_vault(id.error());
}

Outcome update_entry(App& app, Args& args) {
    const std::string id = args.text("id");
    EntryInput input = args.entry_input("input");
    return answer(vault::update_entry(app.vault, vault_locator(app), id, entry_contents(input)));
}

Outcome delete_entry(App& app, Args& args) {
    const std::string id = args.text("id");
    return answer(vault::delete_entry(app.vault, vault_locator(app), id));
}

Outcome toggle_favorite(App& app, Args& args) {
    const std::string id = args.text("id");
    return answer(vault::toggle_favorite(app.vault, vault_locator(app), id));
}

Outcome reorder_entries(App& app, Args& args) {
    const std::vector<EntryOrder> order = args.entry_orders("order");
    return answer(vault::reorder_entries(app.vault, vault_locator(app), order));
}

Outcome list_groups(App& app, Args&) { return answer_json(vault::groups(app.vault)); }

Outcome list_group_favorites(App& app, Args&) { return answer_json(vault::favorite_groups(app.vault)); }

// create_group and rename_group refuse an empty name before they look at
// the vault, but after the location: resolve it once up front for that order.
Outcome create_group(App& app, Args& args) {
    const std::string name = args.text("name");
    const auto where = vault_locator(app);
    if (!where()) return fail_vault(VaultError::Io);
    // The locator goes on, not the location just found, so the operation can still call it for
    // itself.
    return answer(vault::create_group(app.vault, where, name));
}

Outcome rename_group(App& app, Args& args) {
    const std::string from = args.text("from");
    const std::string to = args.text("to");
    const auto where = vault_locator(app);
    if (!where()) return fail_vault(VaultError::Io);
    return answer(vault::rename_group(app.vault, where, from, to));
}

Outcome delete_group(App& app, Args& args) {
    const std::string name = args.text("name");
    return answer(vault::delete_group(app.vault, vault_locator(app), name));
}

Outcome reorder_groups(App& app, Args& args) {
    const std::vector<std::string> order = args.texts("order");
    return answer(vault::reorder_groups(app.vault, vault_locator(app), order));
}

Outcome toggle_group_favorite(App& app, Args& args) {
    const std::string name = args.text("name");
    return answer(vault::toggle_group_favorite(app.vault, vault_locator(app), name));
}

// The made text lives on only in the answer.
Outcome answer_generated(Result<std::string, vault::GeneratorError> text) {
    return text ? ok_secret(*text) : fail(generator_error_key(text.error()));
}

// Takes nothing from App, so it works the same whether the vault is locked or unlocked.
Outcome generate_password(App&, Args& args) {
    const PasswordOptions o = args.password_options("options");
    // The four flags go by position: lowercase, uppercase, digits, symbols. Swapping two of them
    // would still compile.
    return answer_generated(vault::random_password(o.length, {o.lowercase, o.uppercase, o.digits, o.symbols}));
}

Outcome generate_passphrase(App&, Args& args) {
    const PassphraseOptions o = args.passphrase_options("options");
    return answer_generated(vault::generate_passphrase(o.words, o.separator, o.capitalize, o.number));
}

// Replaces an entry's password with a fresh one of length 20 from all four character sets; the
// caller cannot choose other options. The new text is answered only after set_password has
// succeeded, so the page never shows a password that the entry did not take.
Outcome regenerate_password(App& app, Args& args) {
    const std::string id = args.text("id");
    // Made before the vault is looked at: a locked vault still costs one draw.
    auto password = vault::random_password(20, {true, true, true, true});
    // Every generator failure is "e.genFailed" here. generate_password maps the kinds instead, so
    // a Random failure there answers "e.internal".
    if (!password) return fail(gen_failed_key);
    const auto where = vault_locator(app);
    if (!where()) return fail_vault(VaultError::Io);
    auto done = vault::set_password(app.vault, where, id, *password);
    // The entry did not take the new password, so the text is wiped before the error is answered.
    if (!done) {
        wipe(*password);
        return fail_vault(done.error());
    }
    return ok_secret(*password);
}

Outcome find_weak(App& app, Args&) { return answer_json(vault::find_weak(app.vault)); }

Outcome find_duplicates(App& app, Args&) { return answer_json(vault::find_duplicates(app.vault)); }

Outcome find_old(App& app, Args& args) {
    const std::int64_t months = args.int64("months");
    auto text = old_entries_text(app.vault, months);
    return text ? ok_json(std::move(*text)) : fail_vault(text.error());
}

}  // namespace

// The quoted names are what callers use. Renaming a C++ function changes nothing for them, while
// changing a string breaks every caller that still sends the old one.
void register_contents_commands(CommandTable& table) {
    table.add("list_entries", list_entries);
    table.add("reveal_password", reveal_password);
    table.add("add_entry", add_entry);
    table.add("update_entry", update_entry);
    table.add("delete_entry", delete_entry);
    table.add("toggle_favorite", toggle_favorite);
    table.add("reorder_entries", reorder_entries);
    table.add("list_groups", list_groups);
    table.add("list_group_favorites", list_group_favorites);
    table.add("create_group", create_group);
    table.add("rename_group", rename_group);
    table.add("delete_group", delete_group);
    table.add("reorder_groups", reorder_groups);
    table.add("toggle_group_favorite", toggle_group_favorite);
    table.add("generate_password", generate_password);
    table.add("generate_passphrase", generate_passphrase);
    table.add("regenerate_password", regenerate_password);
    table.add("find_weak", find_weak);
    table.add("find_duplicates", find_duplicates);
    table.add("find_old", find_old);
}

}  // namespace orv::app
