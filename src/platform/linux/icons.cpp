/*
 * Turns embedded PNG data and raw RGBA images into GdkPixbufs, and repacks a pixbuf's pixels as
 * ARGB bytes. Both pixbuf makers return a reference the caller must drop, or nullptr on failure,
 * which argb_pixmap accepts and answers with nullopt.
 */
#include "platform/linux/icons.hpp"

#include "config/embedded.hpp"

namespace orv::platform::linux_host {

GdkPixbuf* icon_pixbuf(std::string_view name) {
    auto png = config::icon_png(name);
    if (png.empty()) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns the pixbuf, so without this reference the unref below would free it
        // before the caller gets it.
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

GdkPixbuf* image_pixbuf(const config::Image& image) {
    // Four bytes per pixel with no row padding: a 2x3 image must hold exactly 24. The product is
    // taken in size_t so that large sizes don't wrap in 32 bits.
    if (image.rgba.size() != std::size_t{image.width} * image.height * 4 || image.width == 0) return nullptr;
    // The pixels are borrowed, not copied: `image` must outlive the pixbuf and keep its buffer
    // unchanged.
    GBytes* bytes = g_bytes_new_static(image.rgba.data(), image.rgba.size());
    GdkPixbuf* p = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                             static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    return p;
}

std::optional<ArgbPixmap> argb_pixmap(GdkPixbuf* pixbuf) {
    if (pixbuf == nullptr || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return std::nullopt;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (channels != (alpha ? 4 : 3)) return std::nullopt;
    ArgbPixmap out{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {}};
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    out.argb.reserve(std::size_t(out.width) * out.height * 4);
    // Rows are read to their width only: the last one may stop short of the stride.
    for (int y = 0; y < out.height; ++y) {
        // Rows start a stride apart, which may exceed width * channels: 3 RGB pixels fill 9 bytes,
        // but with a stride of 12 row 1 starts at byte 12.
        const guint8* px = pixels + std::size_t(y) * stride;
        for (int x = 0; x < out.width; ++x, px += channels) {
            // Alpha moves to the front: R, G, B, A of 10, 20, 30, 80 becomes 80, 10, 20, 30.
            // Without alpha the pixel is opaque.
            out.argb.push_back(alpha ? px[3] : 0xff);
            out.argb.insert(out.argb.end(), {px[0], px[1], px[2]});
        }
    }
    return out;
}

}  // namespace orv::platform::linux_host
