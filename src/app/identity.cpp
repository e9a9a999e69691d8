/*
 * Turns a level and a theme into an icon name and puts icon and title on the window and the tray.
 * Both apply functions hold identity.mu from start to end, so a level change sees the disguised
 * flag before or after a whole identity switch, not in the middle of one.
 */
#include "app/identity.hpp"
#include "app/error_keys.hpp"

#include "app/app.hpp"

namespace orv::app {

std::string level_icon(std::string_view level, std::string_view theme) {
    // Unknown values fall back instead of failing: level "fort" with theme "blue" gives
    // "key-fort-dark".
    std::string_view colour = level == "parano" ? "parano" : level == "fort" ? "fort" : "normal";
    std::string_view tile = theme == "light" ? "light" : "dark";
    return "key-" + std::string(colour) + "-" + std::string(tile);
}

std::string identity_icon(bool on, std::string_view level, std::string_view theme) {
    return on ? "notepad" : level_icon(level, theme);
}

std::optional<std::string> apply_identity(App& app, bool on, const std::string& title, std::string_view level,
                                          std::string_view theme) {
    std::lock_guard lock(app.identity.mu);
    const std::string icon = identity_icon(on, level, theme);
    if (!app.services.window.set_icon(icon)) return std::string(errors::internal);
    if (!app.services.window.set_title(title)) return std::string(errors::internal);
    // Reached only after the window took both icon and title; a refusal returns with the flag as
    // it was.
    app.identity.disguised = on;
    app.services.tray.set_tray_icon(icon);
    app.services.tray.set_tooltip(title);
    return std::nullopt;
}

std::optional<std::string> apply_level_icon(App& app, std::string_view level, std::string_view theme) {
    std::lock_guard lock(app.identity.mu);
    if (app.identity.disguised) return std::nullopt;
    if (!app.services.window.set_icon(level_icon(level, theme))) return std::string(errors::internal);
    return std::nullopt;
}

}  // namespace orv::app
