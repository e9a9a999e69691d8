/*
 * Shows one tray icon by whichever of two routes the session offers and keeps both supplied with
 * the same title and image. build makes the menu, then tries the D-Bus item; that item's watcher
 * reports drive use_fallback, which shows or hides the XEmbed icon. The public setters go through
 * run_on_main, so widgets and shared state change on one thread.
 */
#include "platform/linux/tray.hpp"

#include "platform/linux/icons.hpp"
#include "platform/linux/main_thread.hpp"

namespace orv::platform::linux_host {

namespace {

// An image that cannot be converted becomes an empty pixmap, which the item publishes as an empty
// list.
ArgbPixmap pixmap_of(GdkPixbuf* image) { return argb_pixmap(image).value_or(ArgbPixmap{}); }

}  // namespace

DesktopTray::DesktopTray(std::function<void(const char*)> on_item,
                         std::function<void(const TrayIconEvent&)> on_icon)
    : on_icon_(std::move(on_icon)), menu_(std::move(on_item)) {}

DesktopTray::~DesktopTray() {
    // The item goes first because its watcher callback captures this and could otherwise bring the
    // fallback back.
    item_.reset();
    fallback_.reset();
    if (image_) g_object_unref(image_);
}

bool DesktopTray::build(const std::string& tooltip, const std::optional<config::Image>& first_image) {
    if (!menu_.build()) return false;
    title_ = tooltip;
    if (first_image) image_ = image_pixbuf(*first_image);

    // Without a session bus no watcher can exist: the XEmbed icon it is.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        use_fallback(true);
        return true;
    }
    menu_.export_menu();
    item_ = std::make_unique<StatusNotifierItem>(
        bus, StatusNotifierItem::Handlers{on_icon_, [this](bool registered) { use_fallback(!registered); }});
    // The item holds its own reference by now.
    g_object_unref(bus);
    if (!item_->start(title_, pixmap_of(image_), TrayMenu::object_path)) {
        item_.reset();
        use_fallback(true);
    }
    return true;
}

void DesktopTray::use_fallback(bool on) {
    if (!on) {
        if (fallback_) fallback_->set_visible(false);
        return;
    }
    // Created on first need, then only hidden and shown. set_title and set_image keep updating it
    // while hidden, so showing it again needs no refresh.
    if (!fallback_) {
        fallback_ = std::make_unique<XEmbedIcon>(menu_, on_icon_);
        fallback_->set_title(title_);
        fallback_->set_image(image_);
        return;
    }
    fallback_->set_visible(true);
}

void DesktopTray::set_image(GdkPixbuf* image) {
    // Null leaves the previous icon in place.
    if (image == nullptr) return;
    if (image_) g_object_unref(image_);
    image_ = image;
    if (item_) item_->set_pixmap(pixmap_of(image_));
    if (fallback_) fallback_->set_image(image_);
}

void DesktopTray::flush() {
    if (item_) item_->flush();
}

void DesktopTray::set_labels(const std::string& show, const std::string& quit) {
    run_on_main([&] { menu_.set_labels(show, quit); });
}

void DesktopTray::set_tooltip(const std::string& tooltip) {
    run_on_main([&] {
        title_ = tooltip;
        if (item_) item_->set_title(title_);
        if (fallback_) fallback_->set_title(title_);
    });
}

void DesktopTray::set_tray_icon(const std::string& icon) {
    // Decoded on the caller's thread, which may be a worker; the main thread only swaps it in.
    GdkPixbuf* image = icon_pixbuf(icon);
    // The lambda captures locals by reference, so it must have finished before run_on_main
    // returns.
    run_on_main([&] { set_image(image); });
}

}  // namespace orv::platform::linux_host
