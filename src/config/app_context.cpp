/*
 * Assembles the application's configuration from built-in constants and answers lookups on it.
 * build_app_context fills one AppContext, which owns the asset table and so can be moved but not
 * copied. The updater's settings pass through it as JSON text: updater_json writes them under
 * "updater" and update_settings reads them back. page_policy joins the fixed policy with the
 * digests the asset table holds for a page.
 */
#include "config/app_context.hpp"

#include <stdexcept>

#include "common/json.hpp"
#include "config/embedded.hpp"
#include "config/product.hpp"

namespace orv::config {

namespace {

#ifndef ORVANE_UPDATE_ENDPOINT
#define ORVANE_UPDATE_ENDPOINT "https://updates.orvane.invalid/orvane/latest-tavlin.json"
#endif
#ifndef ORVANE_UPDATE_PUBKEY
#define ORVANE_UPDATE_PUBKEY ""
#endif

// script-src stands last here, so page_policy adds the digests at the very end of the text.
constexpr std::string_view policy =
    "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self'";

// Fields not set here keep the WindowSpec defaults, so the window is resizable and has no
// devtools. It starts hidden.
WindowSpec main_window_spec() {
    WindowSpec w;
    w.label = "main";
    w.start_page = "index.html";
    w.title = std::string(product_name);
    w.width = 900;
    w.height = 640;
    w.min_width = 720;
    w.min_height = 520;
    w.centered = true;
    w.visible = false;
    w.decorations = false;
    return w;
}

// The key names must match those update_settings looks up; a renamed key would silently read back
// as an empty setting.
std::string updater_json(const UpdateSettings& u) {
    std::string out;
    json::Writer w(out);
    w.begin_object().key("endpoints").begin_array();
    for (const auto& e : u.endpoints) w.string(e);
    w.end_array().key("pubkey").string(u.pubkey).end_object();
    return out;
}

}  // namespace

// The pointer refers into `windows` and is good only while that vector is unchanged; nullptr when
// no label matches.
const WindowSpec* AppContext::window(std::string_view label) const {
    for (const auto& w : windows) {
        if (w.label == label) return &w;
    }
    return nullptr;
}

const std::string* AppContext::component(std::string_view name) const {
    auto it = components.find(std::string(name));
    return it == components.end() ? nullptr : &it->second;
}

std::string AppContext::page_policy(std::string_view page) const {
    std::string csp = security.content_security_policy;
    // Without a table there are no digests to add, and the policy goes out as configured.
    if (!security.extend_policy_with_digests || !assets) return csp;
    std::string extra;
    for (auto d : assets->digests_for(page)) {
        extra += ' ';
        extra += d;
    }
    // Digests go at the end of the script-src directive.
    auto at = csp.find("script-src");
    if (at == std::string::npos) return csp + "; script-src 'self'" + extra;
    auto end = csp.find(';', at);
    // Inserting before the ";" keeps the digests inside script-src; after it they would start a
    // directive of their own. Each digest in `extra` brings its own leading space.
    csp.insert(end == std::string::npos ? csp.size() : end, extra);
    return csp;
}

// Never fails: a missing component, faulty JSON or a value of the wrong type leaves the matching
// fields empty, and endpoints that are not strings are skipped.
UpdateSettings update_settings(const AppContext& ctx) {
    UpdateSettings u;
    const std::string* text = ctx.component("updater");
    if (text == nullptr) return u;
    auto v = json::parse(*text);
    if (!v || !v->is_object()) return u;
    if (const auto* e = v->find_last("endpoints"); e && e->is_array()) {
        for (const auto& item : e->items) {
            if (item.is_string()) u.endpoints.push_back(item.text);
        }
    }
    if (const auto* k = v->find_last("pubkey"); k && k->is_string()) u.pubkey = k->text;
    return u;
}

AppContext build_app_context(AssetTable assets) {
    AppContext ctx;
    const std::string name(product_name);
    ctx.identity = {name, std::string(product_version), std::string(product_identifier)};
    ctx.windows.push_back(main_window_spec());
    ctx.security.content_security_policy = std::string(policy);
    ctx.bundle_icons = {"icons/decoy/32x32.png", "icons/decoy/128x128.png", "icons/decoy/128x128@2x.png",
                        "icons/decoy/icon.ico"};
    ctx.components["updater"] = updater_json({{ORVANE_UPDATE_ENDPOINT}, ORVANE_UPDATE_PUBKEY});
    ctx.assets = std::make_unique<const AssetTable>(std::move(assets));
    // Parsed from the identity's text, so both forms of the version agree.
    auto version = parse_semver(ctx.identity.version);
    if (!version) throw std::runtime_error("version is not a semantic version");
    ctx.package = {*version, std::string(product_summary)};
    ctx.permissions = build_permissions();
    ctx.default_window_icon = Image{16, 16, default_icon_rgba()};
    ctx.bridge_scripts = {bridge_script()};
    return ctx;
}

AppContext build_app_context() { return build_app_context(AssetTable{}); }

}  // namespace orv::config
