// The embedded icons as GDK images and as files (the tray takes file paths).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "config/app_context.hpp"

namespace orv::platform::linux_host {

// Decoded anew at every call; nullptr for an unknown name or bad data.
GdkPixbuf* icon_pixbuf(std::string_view name);
GdkPixbuf* image_pixbuf(const config::Image& image);

// Writes the named icon as "<dir>/<name>.png" (once) and returns its path.
std::optional<std::filesystem::path> icon_file(const std::filesystem::path& dir, std::string_view name);
std::optional<std::filesystem::path> image_file(const std::filesystem::path& dir, std::string_view name,
                                                const config::Image& image);

}  // namespace orv::platform::linux_host
