// The desktop clipboard. A secret also carries the hint that asks clipboard
// histories not to keep it.
#pragma once

#include "platform/platform.hpp"

namespace orv::platform::linux_host {

inline constexpr const char* password_hint_target = "x-kde-passwordManagerHint";

class GtkClipboardService final : public Clipboard {
public:
    bool set_text(const std::string& text, bool secret) override;
    bool clear() override;
};

}  // namespace orv::platform::linux_host
