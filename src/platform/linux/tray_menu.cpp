/*
 * Keeps one two-entry menu in two forms, GTK widgets for the XEmbed icon and dbusmenu entries for
 * D-Bus hosts, and reports a choice in either through the same on_item_ names. build makes the
 * first form and export_menu the second; set_labels updates whichever exist.
 */
#include "platform/linux/tray_menu.hpp"

#include <libdbusmenu-glib/menuitem.h>

#include "common/utf8.hpp"

namespace orv::platform::linux_host {

namespace {

// dbusmenu labels take "_" as a mnemonic mark; doubled it shows as itself.
std::string dbusmenu_label(const std::string& text) {
    std::string out;
    for (char c : utf8_lossy(text)) {  // D-Bus strings must be UTF-8
        out += c;
        // "my_app" is sent as "my__app" and displayed as "my_app".
        if (c == '_') out += '_';
    }
    return out;
}

}  // namespace

TrayMenu::TrayMenu(std::function<void(const char*)> on_item) : on_item_(std::move(on_item)) {}

TrayMenu::~TrayMenu() {
    if (server_) g_object_unref(server_);
    if (root_) g_object_unref(root_);
    // These are the references from creating the entries, held apart from the root's.
    for (Item& item : items_) {
        if (item.exported) g_object_unref(item.exported);
    }
    if (menu_) gtk_widget_destroy(menu_);
}

bool TrayMenu::build() {
    menu_ = gtk_menu_new();
    if (menu_ == nullptr) return false;
    g_object_ref_sink(menu_);
    for (std::size_t i = 0; i < 2; ++i) {
        Item& item = items_[i];
        item.widget = gtk_menu_item_new_with_label(labels_[i].c_str());
        if (item.widget == nullptr) return false;
        g_signal_connect(item.widget, "activate", G_CALLBACK(+[](GtkMenuItem* w, gpointer self) {
                             auto* menu = static_cast<TrayMenu*>(self);
                             // Anything but the first widget counts as "tray-quit", so a third
                             // entry would need its own case here and in export_menu.
                             menu->on_item_(GTK_WIDGET(w) == menu->items_[0].widget ? "tray-show" : "tray-quit");
                         }),
                         this);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item.widget);
    }
    gtk_widget_show_all(menu_);
    return true;
}

// Repeated calls do nothing once the server exists. The labels come from labels_, so a set_labels
// made before the export is not lost.
void TrayMenu::export_menu() {
    if (server_) return;
    // Id 0 is the root in dbusmenu; the entries below it use 1 and 2.
    root_ = dbusmenu_menuitem_new_with_id(0);
    for (std::size_t i = 0; i < 2; ++i) {
        Item& item = items_[i];
        item.exported = dbusmenu_menuitem_new_with_id(item.dbus_id);
        dbusmenu_menuitem_property_set(item.exported, DBUSMENU_MENUITEM_PROP_LABEL,
                                       dbusmenu_label(labels_[i]).c_str());
        g_signal_connect(item.exported, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                         G_CALLBACK(+[](DbusmenuMenuitem* mi, guint, gpointer self) {
                             auto* menu = static_cast<TrayMenu*>(self);
                             menu->on_item_(mi == menu->items_[0].exported ? "tray-show" : "tray-quit");
                         }),
                         this);
        dbusmenu_menuitem_child_append(root_, item.exported);
    }
    server_ = dbusmenu_server_new(object_path);
    // The root is handed over after its children are attached, so the first layout published is
    // complete.
    dbusmenu_server_set_root(server_, root_);
}

void TrayMenu::set_label(Item& item, const std::string& label) {
    // The widget was created without mnemonics, so its text goes in as it is, with no doubled
    // underscores.
    if (item.widget) gtk_menu_item_set_label(GTK_MENU_ITEM(item.widget), label.c_str());
    if (item.exported)
        dbusmenu_menuitem_property_set(item.exported, DBUSMENU_MENUITEM_PROP_LABEL, dbusmenu_label(label).c_str());
}

void TrayMenu::set_labels(const std::string& show, const std::string& quit) {
    // Stored as well as applied, so labels set before build or export_menu are picked up when
    // those run.
    labels_[0] = show;
    labels_[1] = quit;
    set_label(items_[0], show);
    set_label(items_[1], quit);
}

void TrayMenu::popup() {
    // A null event makes GTK use the event being handled at the moment.
    if (menu_) gtk_menu_popup_at_pointer(GTK_MENU(menu_), nullptr);
}

}  // namespace orv::platform::linux_host
