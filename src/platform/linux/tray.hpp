// The tray icon "orvane-tray" (StatusNotifierItem through ayatana) and its
// two-item menu.
#pragma once

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "config/app_context.hpp"
#include "platform/platform.hpp"

namespace orv::platform::linux_host {

class AppIndicatorTray final : public Tray {
public:
    // `on_item` receives "tray-show" or "tray-quit" on the main thread.
    AppIndicatorTray(std::filesystem::path icon_dir, std::function<void(const char*)> on_item);
    ~AppIndicatorTray() override;

    // Builds the menu and the icon; false when either cannot be made.
    bool build(const std::string& tooltip, const std::optional<config::Image>& first_image);

    void set_labels(const std::string& show, const std::string& quit) override;
    void set_tooltip(const std::string& tooltip) override;
    void set_tray_icon(const std::string& icon) override;

private:
    std::filesystem::path icon_dir_;
    std::function<void(const char*)> on_item_;
    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
    GtkWidget* show_item_ = nullptr;
    GtkWidget* quit_item_ = nullptr;
};

}  // namespace orv::platform::linux_host
