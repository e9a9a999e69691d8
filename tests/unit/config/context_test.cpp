// The build-time configuration and the page's permissions.
#include <gtest/gtest.h>

#include <set>

#include "common/json.hpp"
#include "config/app_context.hpp"
#include "config/embedded.hpp"

namespace orv::config {
namespace {

// The version appears twice, as text and as numbers, and the two must agree: "0.58.2" against 0,
// 58 and 2. A release has to change both expectations. The description and the policy are held by
// length alone, so an edit that keeps the length passes here.
TEST(AppContext, DescribesTheProgramAndItsWindow) {
    AppContext ctx = build_app_context();
    EXPECT_EQ(ctx.identity.product_name, "Tavlin");
    EXPECT_EQ(ctx.identity.version, "0.58.2");
    EXPECT_EQ(ctx.identity.identifier, "com.tavlin.app");
    EXPECT_EQ(ctx.package.version.major, 0u);
    EXPECT_EQ(ctx.package.version.minor, 58u);
    EXPECT_EQ(ctx.package.version.patch, 2u);
    EXPECT_EQ(ctx.package.description.size(), 35u);
    ASSERT_EQ(ctx.windows.size(), 1u);
    const WindowSpec* w = ctx.window("main");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "Tavlin");
    EXPECT_EQ(w->width, 900);
    EXPECT_EQ(w->height, 640);
    EXPECT_EQ(w->min_width, 720);
    EXPECT_EQ(w->min_height, 520);
    EXPECT_FALSE(w->visible);
    EXPECT_FALSE(w->decorations);
    EXPECT_TRUE(w->centered);
    // An unknown label gives a null pointer, so callers have to check the result of window().
    EXPECT_EQ(ctx.window("other"), nullptr);
    EXPECT_EQ(ctx.security.content_security_policy.size(), 77u);
    EXPECT_EQ(ctx.bundle_icons.front(), "icons/decoy/32x32.png");
    ASSERT_EQ(ctx.bridge_scripts.size(), 1u);
    EXPECT_NE(ctx.bridge_scripts[0].find("window.orvane"), std::string_view::npos);
}

// The order is checked on the stored text, since the parsed settings no longer show which key came
// first.
TEST(AppContext, UpdaterSettingsKeepTheirKeyOrder) {
    AppContext ctx = build_app_context();
    const std::string* text = ctx.component("updater");
    ASSERT_NE(text, nullptr);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(text->rfind("{\"endpoints\":[", 0), 0u);
    // The closing bracket directly before "pubkey" shows that this key follows the endpoints
    // array.
    EXPECT_NE(text->find("],\"pubkey\":"), std::string::npos);
    UpdateSettings u = update_settings(ctx);
    ASSERT_EQ(u.endpoints.size(), 1u);
    EXPECT_TRUE(u.endpoints[0].starts_with("https://"));
    EXPECT_TRUE(u.endpoints[0].ends_with("/orvane/latest-tavlin.json"));
}

TEST(AppContext, DefaultIconIsTheFourColourNotepad) {
    AppContext ctx = build_app_context();
    ASSERT_TRUE(ctx.default_window_icon);
    const Image& img = *ctx.default_window_icon;
    ASSERT_EQ(img.width, 16u);
    ASSERT_EQ(img.height, 16u);
    // 16 by 16 pixels with 4 bytes each make 1024.
    ASSERT_EQ(img.rgba.size(), 1024u);
    EXPECT_EQ(img.rgba.data(), default_icon_rgba().data());  // referred to, not copied
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        // Packs a pixel with red in the top byte and alpha in the lowest: F4 F5 F7 FF becomes
        // 0xF4F5F7FF.
        std::uint32_t c = (img.rgba[i] << 24) | (img.rgba[i + 1] << 16) | (img.rgba[i + 2] << 8) | img.rgba[i + 3];
        // A fully transparent pixel counts as 0 whatever its colour bytes hold, so the background
        // adds a single entry to the set.
        colours.insert(img.rgba[i + 3] == 0 ? 0u : c);
    }
    EXPECT_EQ(colours, (std::set<std::uint32_t>{0u, 0xF4F5F7FFu, 0x3A7AD1FFu, 0xB0B5BDFFu}));
}

// Exactly three numeric parts are accepted. A fourth part, a leading zero as in "01", a letter in
// place of a number or a hyphen with nothing after it makes the text invalid.
TEST(SemVer, ParsesOnlyFullVersions) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"0.58.2", true},  {"1.2.3-rc.1+b.5", true}, {"1.2", false},   {"1.2.3.4", false},
                          {"01.2.3", false}, {"1.2.3-", false},        {"1.2.x", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(parse_semver(c.text).has_value(), c.ok) << c.text;
    auto v = parse_semver("1.2.3-rc.1+b.5");
    // The hyphen and the plus sign are separators and are not kept in the parts.
    EXPECT_EQ(v->pre, "rc.1");
    EXPECT_EQ(v->build, "b.5");
}

// An operation passes when it is granted, the label matches and the page is local. The label must
// match in full, so "mainx" is refused although it begins with "main". Granting
// window.toggle_maximize does not grant window.maximize.
TEST(Permissions, OnlyTheWindowOperationsOfTheLocalMainPage) {
    CommandPermissions p = build_permissions();
    struct Case {
        const char* op;
        const char* label;
        bool local;
        bool allowed;
    };
    const Case cases[] = {
        {"window.minimize", "main", true, true},
        {"window.toggle_maximize", "main", true, true},
        {"window.internal_toggle_maximize", "main", true, true},
        {"window.close", "main", true, true},
        {"window.start_dragging", "main", true, true},
        {"window.maximize", "main", true, false},
        {"window.set_title", "main", true, false},
        {"window.minimize", "mainx", true, false},
        {"window.minimize", "main", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(operation_allowed(p, c.op, c.label, c.local), c.allowed) << c.op << " " << c.label;
    }
    // This check takes no operation name: the window label and the local flag decide it.
    EXPECT_TRUE(command_allowed(p, "main", true));
    EXPECT_FALSE(command_allowed(p, "main", false));
    EXPECT_EQ(refusal_text("window.maximize"), "window.maximize not allowed");
}

}  // namespace
}  // namespace orv::config
