// The tray protocol's pixel form: A, R, G, B bytes per pixel, rows read to
// their width whatever the image's row stride.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/linux/icons.hpp"

namespace orv::platform::linux_host {
namespace {

struct Case {
    const char* name;
    bool alpha;
    int width;
    int height;
};

class ArgbPixmapTest : public testing::TestWithParam<Case> {};

TEST_P(ArgbPixmapTest, ReordersEveryPixelAndSkipsRowPadding) {
    const Case c = GetParam();
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, c.alpha, 8, c.width, c.height);
    ASSERT_NE(image, nullptr);
    const int channels = c.alpha ? 4 : 3;
    // GdkPixbuf rounds rows up to a multiple of 4 bytes: three RGB pixels take 9 bytes in a row of
    // 12, leaving 3 bytes of padding.
    const int stride = gdk_pixbuf_get_rowstride(image);
    guint8* pixels = gdk_pixbuf_get_pixels(image);
    // Each channel tells its pixel and its place; padding bytes say 0xee.
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < c.height; ++y) {
        // The last row is left out because a pixbuf need not have memory for padding after its
        // final pixel.
        for (int pad = c.width * channels; pad < stride && (y + 1 < c.height); ++pad)
            pixels[y * stride + pad] = 0xee;
        for (int x = 0; x < c.width; ++x) {
            guint8* px = pixels + y * stride + x * channels;
            // Four values per pixel keep the channels distinct: at x = 1, y = 1 in a width of 3,
            // base is 16 and red, green and blue are 17, 18 and 19.
            const auto base = static_cast<std::uint8_t>((y * c.width + x) * 4);
            px[0] = base + 1;  // red
            px[1] = base + 2;  // green
            px[2] = base + 3;  // blue
            if (c.alpha) px[3] = base;
            // Alpha moves to the front; an image without it must come out opaque, as 0xff.
            expected.insert(expected.end(), {c.alpha ? base : std::uint8_t{0xff}, std::uint8_t(base + 1),
                                             std::uint8_t(base + 2), std::uint8_t(base + 3)});
        }
    }
    auto pixmap = argb_pixmap(image);
    // Released before the checks, so a failed assertion cannot leak the image and the result must
    // not depend on its pixels.
    g_object_unref(image);
    ASSERT_TRUE(pixmap.has_value());
    EXPECT_EQ(pixmap->width, c.width);
    EXPECT_EQ(pixmap->height, c.height);
    EXPECT_EQ(pixmap->argb, expected);
}

// The middle case is the one with row padding; RGBA rows fill their stride exactly.
INSTANTIATE_TEST_SUITE_P(Images, ArgbPixmapTest,
                         testing::Values(Case{"rgba", true, 3, 2}, Case{"rgb_padded_rows", false, 3, 3},
                                         Case{"one_pixel_rgb", false, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArgbPixmap, RefusesNoImage) { EXPECT_FALSE(argb_pixmap(nullptr).has_value()); }

}  // namespace
}  // namespace orv::platform::linux_host
