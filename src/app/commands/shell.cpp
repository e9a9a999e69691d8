/*
 * Answers the commands that change the app's outward identity, its tray labels and its start at
 * login. Each handler passes its arguments to an apply function or to one of app.services and
 * keeps no state of its own.
 */
#include "app/commands/shell.hpp"
#include "app/error_keys.hpp"

#include "app/app.hpp"
#include "app/bridge/args.hpp"
#include "app/identity.hpp"

namespace orv::app {

namespace {

Outcome set_disguise(App& app, Args& args) {
    bool on = args.boolean("on");
    std::string title = args.text("title");
    std::string level = args.text("level");
    std::string theme = args.text("theme");
    // The apply functions return an optional error key: an empty result means success, and a key
    // goes to the page as it is.
    if (auto key = apply_identity(app, on, title, level, theme)) return fail(*key);
    return ok_null();
}

Outcome set_level_icon(App& app, Args& args) {
    std::string level = args.text("level");
    std::string theme = args.text("theme");
    if (auto key = apply_level_icon(app, level, theme)) return fail(*key);
    return ok_null();
}

Outcome update_tray_labels(App& app, Args& args) {
    std::string show = args.text("show");
    std::string quit = args.text("quit");
    app.services.tray.set_labels(show, quit);
    return ok_null();
}

// Asks the login service on every call, so no stored copy can go out of step with it.
Outcome get_autostart(App& app, Args&) { return ok_bool(app.services.login.enabled()); }

Outcome set_autostart(App& app, Args& args) {
    bool enabled = args.boolean("enabled");
    // One flag picks between two calls; either one failing gives the same "e.internal".
    const bool done = enabled ? app.services.login.enable() : app.services.login.disable();
    return done ? ok_null() : fail(errors::internal);
}

}  // namespace

void register_shell_commands(CommandTable& table) {
    table.add("set_disguise", set_disguise);
    table.add("set_level_icon", set_level_icon);
    table.add("update_tray_labels", update_tray_labels);
    table.add("get_autostart", get_autostart);
    table.add("set_autostart", set_autostart);
}

}  // namespace orv::app
