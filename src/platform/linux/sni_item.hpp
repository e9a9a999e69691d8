// The tray icon as a freedesktop StatusNotifierItem on the session bus,
// registered with the panel's org.kde.StatusNotifierWatcher whenever one runs.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/linux/icons.hpp"
#include "platform/linux/tray_event.hpp"

namespace orv::platform::linux_host {

class StatusNotifierItem {
public:
    struct Handlers {
        std::function<void(const TrayIconEvent&)> on_icon;
        // True once a watcher took the item, false while none will.
        std::function<void(bool)> on_watcher;
    };

    StatusNotifierItem(GDBusConnection* bus, Handlers handlers);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Exports the item, then follows the watcher; false when it cannot be exported.
    bool start(const std::string& title, ArgbPixmap pixmap, const std::string& menu_path);

    // Main thread only. The title is also the tooltip.
    void set_title(const std::string& title);
    void set_pixmap(ArgbPixmap pixmap);
    // Writes out what is queued on the bus, such as the answer to the click that quits.
    void flush();

private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                        GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                            GError**, gpointer self);
    void watcher_appeared();
    void watcher_gone();
    void emit(const char* signal);

    GDBusConnection* bus_;
    Handlers handlers_;
    std::string title_;
    ArgbPixmap pixmap_;
    std::string menu_path_;
    guint object_id_ = 0;
    guint watch_id_ = 0;
    // Replies to a registration sent before the watcher last changed are stale.
    unsigned generation_ = 0;
    GCancellable* cancellable_ = nullptr;
};

}  // namespace orv::platform::linux_host
