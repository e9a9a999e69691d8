// The tray icon of the older XEmbed system tray, for desktops that run no
// StatusNotifierWatcher: a left click reports itself, a right click opens the menu.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/linux/tray_event.hpp"
#include "platform/linux/tray_menu.hpp"

namespace orv::platform::linux_host {

class XEmbedIcon {
public:
    // Shown at once.
    XEmbedIcon(TrayMenu& menu, std::function<void(const TrayIconEvent&)> on_icon);
    ~XEmbedIcon();
    XEmbedIcon(const XEmbedIcon&) = delete;
    XEmbedIcon& operator=(const XEmbedIcon&) = delete;

    // Main thread only.
    void set_visible(bool visible);
    void set_title(const std::string& title);
    void set_image(GdkPixbuf* image);

private:
    TrayMenu& menu_;
    std::function<void(const TrayIconEvent&)> on_icon_;
    GtkStatusIcon* icon_ = nullptr;
};

}  // namespace orv::platform::linux_host
