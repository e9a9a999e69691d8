/*
 * Reports the program's version, looks for a newer release and installs it. Both update commands
 * ask through check, which joins the endpoints from the settings with the package's version.
 * Nothing is remembered between them: install_update looks again and does not rely on an earlier
 * check_update.
 */
#include "app/commands/update.hpp"
#include "app/error_keys.hpp"

#include "app/app.hpp"
#include "app/update/check.hpp"
#include "app/update/install.hpp"
#include "common/json.hpp"

namespace orv::app {

namespace {

constexpr std::string_view check_failed_key = errors::update_check;
constexpr std::string_view no_update_key = errors::update_none;
constexpr std::string_view install_failed_key = errors::update_install;

CheckResult check(const App& app, const config::UpdateSettings& settings) {
    return check_for_update(update_endpoints(settings), app.context.package.version);
}

// UpdateInfo: the offered release's version and notes, in that order.
std::string update_info_json(const Release& release) {
    std::string out;
    json::Writer w(out);
    w.begin_object().key("version").string(release.version).key("notes").string(release.notes).end_object();
    return out;
}

// This is the identity's version, while check compares with the package's version; the two are
// separate fields.
Outcome app_version(App& app, Args&) { return ok_text(app.context.identity.version); }

Outcome check_update(App& app, Args&) {
    auto found = check(app, config::update_settings(app.context));
    if (!found) return fail(check_failed_key);
    const auto& release = *found;
    // No release is a normal answer here, null, and differs from a check that failed.
    // install_update treats the same case as an error, "e.updateNone".
    if (!release) return ok_null();
    return ok_json(update_info_json(*release));
}

Outcome install_update(App& app, Args&) {
    // Read once, so the endpoints asked and the public key given to install_release come from the
    // same settings.
    const config::UpdateSettings settings = config::update_settings(app.context);
    auto found = check(app, settings);
    if (!found) return fail(check_failed_key);
    const auto& release = *found;
    if (!release) return fail(no_update_key);
    if (!install_release(*release, settings.pubkey, app.services.opener)) return fail(install_failed_key);
    // The opener has the package: the program ends and the page gets no answer.
    app.quit(0);
    return ok_null();
}

}  // namespace

void register_update_commands(CommandTable& table) {
    table.add("app_version", app_version);
    table.add("check_update", check_update);
    table.add("install_update", install_update);
}

}  // namespace orv::app
