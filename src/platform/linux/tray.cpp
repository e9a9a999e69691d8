#include "platform/linux/tray.hpp"

#include "platform/linux/icons.hpp"
#include "platform/linux/main_thread.hpp"

namespace orv::platform::linux_host {

AppIndicatorTray::AppIndicatorTray(std::filesystem::path icon_dir, std::function<void(const char*)> on_item)
    : icon_dir_(std::move(icon_dir)), on_item_(std::move(on_item)) {}

AppIndicatorTray::~AppIndicatorTray() {
    if (indicator_) g_object_unref(indicator_);
}

bool AppIndicatorTray::build(const std::string& tooltip, const std::optional<config::Image>& first_image) {
    menu_ = gtk_menu_new();
    show_item_ = gtk_menu_item_new_with_label("Ouvrir Orvane");
    quit_item_ = gtk_menu_item_new_with_label("Quitter");
    if (!menu_ || !show_item_ || !quit_item_) return false;
    auto activate = +[](GtkMenuItem* item, gpointer self) {
        auto* tray = static_cast<AppIndicatorTray*>(self);
        tray->on_item_(GTK_WIDGET(item) == tray->show_item_ ? "tray-show" : "tray-quit");
    };
    g_signal_connect(show_item_, "activate", G_CALLBACK(activate), this);
    g_signal_connect(quit_item_, "activate", G_CALLBACK(activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), show_item_);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), quit_item_);
    gtk_widget_show_all(menu_);

    std::string icon_path;
    if (first_image) {
        if (auto p = image_file(icon_dir_, "tray-default", *first_image)) icon_path = p->string();
    }
    indicator_ = app_indicator_new("orvane-tray", icon_path.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (indicator_ == nullptr) return false;
    app_indicator_set_title(indicator_, tooltip.c_str());
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return true;
}

void AppIndicatorTray::set_labels(const std::string& show, const std::string& quit) {
    run_on_main([&] {
        if (show_item_) gtk_menu_item_set_label(GTK_MENU_ITEM(show_item_), show.c_str());
        if (quit_item_) gtk_menu_item_set_label(GTK_MENU_ITEM(quit_item_), quit.c_str());
    });
}

void AppIndicatorTray::set_tooltip(const std::string& tooltip) {
    run_on_main([&] {
        if (indicator_) app_indicator_set_title(indicator_, tooltip.c_str());
    });
}

void AppIndicatorTray::set_tray_icon(const std::string& icon) {
    run_on_main([&] {
        if (!indicator_) return;
        if (auto path = icon_file(icon_dir_, icon)) app_indicator_set_icon_full(indicator_, path->c_str(), icon.c_str());
    });
}

}  // namespace orv::platform::linux_host
