// Build-time application configuration, read-only for the whole run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_table.hpp"
#include "config/permissions.hpp"
#include "config/semver.hpp"

namespace orv::config {

struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

struct WindowSpec {
    std::string label;
    std::string start_page;  // relative to the program's own origin
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    bool centered = false;
    bool visible = true;
    bool decorations = true;
    bool resizable = true;
    bool devtools = false;
};

struct SecuritySettings {
    std::string content_security_policy;
    bool extend_policy_with_digests = true;
};

struct PackageDetails {
    SemVer version;
    std::string description;
};

struct UpdateSettings {
    std::vector<std::string> endpoints;
    std::string pubkey;
};

// RGBA, 8 bits per channel, rows top to bottom; refers to constant data.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba;
};

struct AppContext {
    AppIdentity identity;
    std::vector<WindowSpec> windows;
    SecuritySettings security;
    std::vector<std::string> bundle_icons;
    std::map<std::string, std::string> components;  // name -> JSON text
    PackageDetails package;
    std::optional<Image> default_window_icon;
    CommandPermissions permissions;
    std::unique_ptr<const AssetTable> assets;
    std::vector<std::string_view> bridge_scripts;

    const WindowSpec* window(std::string_view label) const;
    const std::string* component(std::string_view name) const;
    // The policy sent with an HTML page: script-src extended with its digests.
    std::string page_policy(std::string_view page) const;
};

// Parsed from the "updater" component.
UpdateSettings update_settings(const AppContext& ctx);

// Throws std::runtime_error when the built-in data is faulty.
AppContext build_app_context(AssetTable assets);
// Without page files (the driver serves no page).
AppContext build_app_context();

}  // namespace orv::config
