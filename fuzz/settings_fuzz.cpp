// The settings file.
#include "app/settings/settings.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto config = orv::app::parse_settings(orv::fuzz::text_of(data, size));
    if (!config) return 0;
    // What we write must read back the same.
    auto again = orv::app::parse_settings(orv::app::settings_text(*config));
    if (!again || again->vault_path != config->vault_path || again->discreet != config->discreet ||
        again->autostart_initialized != config->autostart_initialized) {
        __builtin_trap();
    }
    return 0;
}
