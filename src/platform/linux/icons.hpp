// The embedded icons as GDK images, and in the tray protocol's pixel form.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "config/app_context.hpp"

namespace orv::platform::linux_host {

// Decoded anew at every call; nullptr for an unknown name or bad data.
GdkPixbuf* icon_pixbuf(std::string_view name);
GdkPixbuf* image_pixbuf(const config::Image& image);

// One StatusNotifierItem pixmap: ARGB32 in network byte order (A, R, G, B
// bytes per pixel), rows top to bottom, not premultiplied.
struct ArgbPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb;
};

// nullopt for anything but 8-bit RGB or RGBA.
std::optional<ArgbPixmap> argb_pixmap(GdkPixbuf* pixbuf);

}  // namespace orv::platform::linux_host
