// The tray's menu, "tray-show" then "tray-quit": exported over D-Bus with
// dbusmenu for StatusNotifierItem hosts, and as a GTK menu for the XEmbed icon.
#pragma once

#include <gtk/gtk.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <string>

namespace orv::platform::linux_host {

class TrayMenu {
public:
    static constexpr const char* object_path = "/MenuBar";

    // `on_item` receives "tray-show" or "tray-quit" on the main thread.
    explicit TrayMenu(std::function<void(const char*)> on_item);
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // The GTK menu with the first labels; false when it cannot be made.
    bool build();
    // Publishes the menu at `object_path` on the session bus.
    void export_menu();
    // Main thread only.
    void set_labels(const std::string& show, const std::string& quit);
    void popup();

private:
    struct Item {
        const char* id;
        int dbus_id;
        GtkWidget* widget = nullptr;
        DbusmenuMenuitem* exported = nullptr;
    };
    void set_label(Item& item, const std::string& label);

    std::function<void(const char*)> on_item_;
    Item items_[2] = {{"tray-show", 1}, {"tray-quit", 2}};
    std::string labels_[2] = {"Ouvrir Orvane", "Quitter"};
    GtkWidget* menu_ = nullptr;
    DbusmenuServer* server_ = nullptr;
    DbusmenuMenuitem* root_ = nullptr;
};

}  // namespace orv::platform::linux_host
