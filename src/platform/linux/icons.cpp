#include "platform/linux/icons.hpp"

#include <string>

#include "common/atomic_file.hpp"
#include "config/embedded.hpp"

namespace orv::platform::linux_host {

namespace fs = std::filesystem;

GdkPixbuf* icon_pixbuf(std::string_view name) {
    auto png = config::icon_png(name);
    if (png.empty()) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

GdkPixbuf* image_pixbuf(const config::Image& image) {
    if (image.rgba.size() != std::size_t{image.width} * image.height * 4 || image.width == 0) return nullptr;
    GBytes* bytes = g_bytes_new_static(image.rgba.data(), image.rgba.size());
    GdkPixbuf* p = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                             static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    return p;
}

namespace {

std::optional<fs::path> publish(const fs::path& dir, std::string_view name, std::string_view bytes) {
    fs::path path = dir / (std::string(name) + ".png");
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    AtomicWriteOptions options;
    options.fallback_name = "icon.png";
    options.sync = false;  // rewritten at the next start if lost
    if (write_file_atomic(path, bytes, options) != AtomicWrite::Ok) return std::nullopt;
    return path;
}

}  // namespace

std::optional<fs::path> icon_file(const fs::path& dir, std::string_view name) {
    auto png = config::icon_png(name);
    if (png.empty()) return std::nullopt;
    return publish(dir, name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

std::optional<fs::path> image_file(const fs::path& dir, std::string_view name, const config::Image& image) {
    GdkPixbuf* p = image_pixbuf(image);
    if (p == nullptr) return std::nullopt;
    gchar* buffer = nullptr;
    gsize size = 0;
    gboolean ok = gdk_pixbuf_save_to_buffer(p, &buffer, &size, "png", nullptr, nullptr);
    g_object_unref(p);
    if (!ok) return std::nullopt;
    auto path = publish(dir, name, std::string_view(buffer, size));
    g_free(buffer);
    return path;
}

}  // namespace orv::platform::linux_host
