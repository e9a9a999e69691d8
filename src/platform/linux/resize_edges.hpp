#pragma once

#include <gdk/gdk.h>

#include <optional>

namespace orv::platform::linux_host {

// The frameless window has no frame to grab, so a thin band along the page's
// borders resizes it instead.
inline constexpr int resize_border = 6;

// Which edge or corner a point of the view (x, y in view pixels) is on, or
// none when it is inside the band's interior. Corners take a wider square so
// they are easy to hit.
inline std::optional<GdkWindowEdge> resize_edge(double x, double y, int width, int height) {
    const int corner = resize_border * 3;
    const bool left = x < resize_border, right = x >= width - resize_border;
    const bool top = y < resize_border, bottom = y >= height - resize_border;
    if (!left && !right && !top && !bottom) return std::nullopt;
    const bool near_left = x < corner, near_right = x >= width - corner;
    const bool near_top = y < corner, near_bottom = y >= height - corner;
    if ((top && near_left) || (left && near_top)) return GDK_WINDOW_EDGE_NORTH_WEST;
    if ((top && near_right) || (right && near_top)) return GDK_WINDOW_EDGE_NORTH_EAST;
    if ((bottom && near_left) || (left && near_bottom)) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if ((bottom && near_right) || (right && near_bottom)) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (left) return GDK_WINDOW_EDGE_WEST;
    if (right) return GDK_WINDOW_EDGE_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    return GDK_WINDOW_EDGE_SOUTH;
}

inline const char* resize_cursor_name(GdkWindowEdge edge) {
    switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH: return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
    case GDK_WINDOW_EDGE_WEST: return "w-resize";
    case GDK_WINDOW_EDGE_EAST: return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
    }
    return "default";
}

}  // namespace orv::platform::linux_host
