/*
 * Reads and writes the settings as JSON in the data folder. Loading goes from the file's bytes
 * through parse_settings and the field table to a Config, with defaults whenever a step fails;
 * saving renders the Config to text and replaces the file atomically. update_settings joins the
 * two under one process-wide mutex.
 */
#include "app/settings/settings.hpp"

#include <array>
#include <mutex>

#include "common/atomic_file.hpp"
#include "common/json.hpp"
#include "common/read_file.hpp"
#include "common/record.hpp"

namespace orv::app {

namespace {

namespace fs = std::filesystem;

std::mutex settings_mu;

// `vault_path`: a string, or null for absent.
void read_vault_path(const json::Value& value, void* record, record::KeyOrder) {
    auto& config = *static_cast<Config*>(record);
    if (value.kind == json::Kind::Null) {
        config.vault_path.reset();
    } else if (value.is_string()) {
        config.vault_path = value.text;
    } else {
        record::fail_type(value, "option");
    }
}

// Ties each JSON key to its member. A new setting needs an entry here to be read and a line in
// settings_text to be written.
constexpr std::array<record::Field, 3> config_fields = {
    record::Field{"vault_path", false, &read_vault_path},
    record::defaulted<&Config::autostart_initialized>("autostart_initialized"),
    record::defaulted<&Config::discreet>("discreet"),
};
constexpr record::Shape config_shape = record::make_shape("Config", config_fields);

}  // namespace

std::optional<fs::path> app_data_dir(const platform::UserFolders& folders, const config::AppContext& ctx) {
    auto data = folders.data_home();
    if (!data) return std::nullopt;
    return *data / ctx.identity.identifier;
}

std::optional<fs::path> settings_path(const platform::UserFolders& folders, const config::AppContext& ctx) {
    auto dir = app_data_dir(folders, ctx);
    if (!dir) return std::nullopt;
    return *dir / "config.json";
}

std::optional<Config> parse_settings(std::string_view bytes) {
    auto value = json::parse(bytes);
    if (!value) return std::nullopt;
    // An empty array holds no settings at all, unlike "{}".
    if (value->is_array() && value->items.empty()) return std::nullopt;
    Config config;
    try {
        record::read_record(*value, config_shape, &config, record::KeyOrder::Text);
    } catch (const record::Error&) {
        // One bad field discards the whole record, including the fields already filled in.
        return std::nullopt;
    }
    return config;
}

Config load_settings(const fs::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return {};
    return parse_settings(*bytes).value_or(Config{});
}

std::string settings_text(const Config& config) {
    // Values are given as finished JSON text, so only the path needs quoting. An unset path is
    // written as null, which read_vault_path turns back into unset; an empty but set path stays a
    // string.
    return json::pretty_object({
        {"vault_path", config.vault_path ? json::quoted(*config.vault_path) : "null"},
        {"autostart_initialized", config.autostart_initialized ? "true" : "false"},
        {"discreet", config.discreet ? "true" : "false"},
    });
}

bool save_settings(const fs::path& path, const Config& config) {
    AtomicWriteOptions options;
    options.fallback_name = "config.json";
    return write_file_atomic(path, settings_text(config), options) == AtomicWrite::Ok;
}

bool update_settings(const fs::path& path, const std::function<void(Config&)>& change) {
    // Held across load, change and save; otherwise two callers could start from the same old file
    // and the later save would drop the earlier change. `change` must not call update_settings,
    // because this mutex is not recursive.
    std::lock_guard lock(settings_mu);
    Config config = load_settings(path);
    change(config);
    return save_settings(path, config);
}

}  // namespace orv::app
