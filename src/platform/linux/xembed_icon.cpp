#include "platform/linux/xembed_icon.hpp"

namespace orv::platform::linux_host {

// GtkStatusIcon is GTK 3's only XEmbed tray client; it is deprecated, not gone.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

TrayIconEvent::Button button_of(guint button) {
    switch (button) {
    case 1: return TrayIconEvent::Button::Left;
    case 2: return TrayIconEvent::Button::Middle;
    case 3: return TrayIconEvent::Button::Right;
    default: return TrayIconEvent::Button::None;
    }
}

}  // namespace

XEmbedIcon::XEmbedIcon(TrayMenu& menu, std::function<void(const TrayIconEvent&)> on_icon)
    : menu_(menu), on_icon_(std::move(on_icon)), icon_(gtk_status_icon_new()) {
    // GTK would activate on the press and open the menu by itself; the
    // release of the left button is what shows the window.
    g_signal_connect(icon_, "button-press-event",
                     G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* e, gpointer self) {
                         auto* icon = static_cast<XEmbedIcon*>(self);
                         if (e->button == 3 && e->type == GDK_BUTTON_PRESS) icon->menu_.popup();
                         return TRUE;
                     }),
                     this);
    g_signal_connect(icon_, "button-release-event",
                     G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* e, gpointer self) {
                         auto* icon = static_cast<XEmbedIcon*>(self);
                         icon->on_icon_({TrayIconEvent::Kind::Click, button_of(e->button), true});
                         return TRUE;
                     }),
                     this);
}

XEmbedIcon::~XEmbedIcon() { g_object_unref(icon_); }

void XEmbedIcon::set_visible(bool visible) { gtk_status_icon_set_visible(icon_, visible); }

void XEmbedIcon::set_title(const std::string& title) {
    gtk_status_icon_set_title(icon_, title.c_str());
    gtk_status_icon_set_tooltip_text(icon_, title.c_str());
}

void XEmbedIcon::set_image(GdkPixbuf* image) {
    if (image) gtk_status_icon_set_from_pixbuf(icon_, image);
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace orv::platform::linux_host
