// Constant data drawn and embedded at build time.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orv::config {

// PNG bytes of "key-<level>-<theme>", "notepad" or "default"; empty when unknown.
std::span<const std::uint8_t> icon_png(std::string_view name);

// The 16 x 16 RGBA notepad (1024 bytes).
std::span<const std::uint8_t> default_icon_rgba();

// Injected into the page before its own scripts.
std::string_view bridge_script();

}  // namespace orv::config
