/*
 * Runs the last start-up steps in order: login start on a first run, then the decoy identity, then
 * the window. Without a known settings path the first two are skipped.
 */
#include "app/startup.hpp"

#include "app/app.hpp"
#include "app/identity.hpp"
#include "app/settings/settings.hpp"

namespace orv::app {

bool has_startup_flag(const std::vector<std::string>& argv) {
    for (const auto& a : argv) {
        if (a == platform::startup_flag) return true;
    }
    return false;
}

void finish_startup(App& app, const std::vector<std::string>& argv) {
    if (auto path = settings_path(app.services.folders, app.context)) {
        if (!load_settings(*path).autostart_initialized) {
            (void)app.services.login.enable();  // a failure is not retried
            Config cfg = load_settings(*path);
            cfg.autostart_initialized = true;
            (void)save_settings(*path, cfg);
        }
    }
    if (auto path = settings_path(app.services.folders, app.context)) {
        // With `on` true the icon is "notepad" whatever the level and theme, so those two
        // arguments have no effect here.
        if (load_settings(*path).discreet) (void)apply_identity(app, true, "Bloc-notes", "normal", "dark");
    }
    if (!has_startup_flag(argv)) app.services.window.show();
}

}  // namespace orv::app
