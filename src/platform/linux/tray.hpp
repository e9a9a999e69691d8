// The tray icon "orvane-tray" and its two-item menu: a StatusNotifierItem
// while the session has a watcher, an XEmbed icon while it has none.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/app_context.hpp"
#include "platform/linux/sni_item.hpp"
#include "platform/linux/tray_event.hpp"
#include "platform/linux/tray_menu.hpp"
#include "platform/linux/xembed_icon.hpp"
#include "platform/platform.hpp"

namespace orv::platform::linux_host {

class DesktopTray final : public Tray {
public:
    // Both handlers run on the main thread: `on_item` gets "tray-show" or
    // "tray-quit", `on_icon` every click the tray reports on the icon.
    DesktopTray(std::function<void(const char*)> on_item, std::function<void(const TrayIconEvent&)> on_icon);
    ~DesktopTray() override;
    DesktopTray(const DesktopTray&) = delete;
    DesktopTray& operator=(const DesktopTray&) = delete;

    // Builds the menu and the icon; false when the menu cannot be made.
    bool build(const std::string& tooltip, const std::optional<config::Image>& first_image);

    void set_labels(const std::string& show, const std::string& quit) override;
    void set_tooltip(const std::string& tooltip) override;
    void set_tray_icon(const std::string& icon) override;

    // Before the process exits: the menu answers its peer's last click.
    void flush();

private:
    void use_fallback(bool on);
    void set_image(GdkPixbuf* image);  // takes the reference

    std::function<void(const TrayIconEvent&)> on_icon_;
    TrayMenu menu_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<XEmbedIcon> fallback_;
    std::string title_;
    GdkPixbuf* image_ = nullptr;
};

}  // namespace orv::platform::linux_host
