#include "app/autostart.hpp"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "app/settings.hpp"
#include "common/atomic_file.hpp"
#include "common/read_file.hpp"

namespace orv::app {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> config_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg);
    auto home = home_dir();
    if (!home) return std::nullopt;
    return *home / ".config";
}

// A Desktop Entry string value keeps no raw line breaks or tabs.
std::string string_value(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::optional<fs::path> autostart_path(const config::AppContext& ctx) {
    auto home = config_home();
    if (!home) return std::nullopt;
    return *home / "autostart" / (ctx.identity.product_name + ".desktop");
}

std::string desktop_exec_argument(std::string_view argument) {
    // Inside double quotes, '"', '`', '$' and '\' take a backslash.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : string_value(quoted)) {
        out += c;
        if (c == '%') out += '%';  // not a field code
    }
    return out;
}

std::string autostart_entry(const config::AppContext& ctx, const fs::path& program) {
    std::string name = string_value(ctx.identity.product_name);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" + name + "\n"
           "Exec=" + desktop_exec_argument(program.string()) + " " + std::string(startup_flag) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool enable_autostart(const config::AppContext& ctx, const fs::path& program) {
    auto path = autostart_path(ctx);
    if (!path) return false;
    AtomicWriteOptions options;
    options.fallback_name = "autostart.desktop";
    return write_file_atomic(*path, autostart_entry(ctx, program), options) == AtomicWrite::Ok;
}

bool disable_autostart(const config::AppContext& ctx) {
    auto path = autostart_path(ctx);
    if (!path) return false;
    std::error_code ec;
    return fs::remove(*path, ec) && !ec;
}

bool autostart_enabled(const config::AppContext& ctx) {
    auto path = autostart_path(ctx);
    if (!path) return false;
    auto text = read_file(*path);
    if (!text) return false;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string_view line(text->data() + start, end - start);
        if (line == "Hidden=true") return false;
        start = end + 1;
    }
    return true;
}

std::optional<fs::path> current_program() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return program_from_exe_link(p);
}

fs::path program_from_exe_link(const fs::path& link) {
    constexpr std::string_view deleted = " (deleted)";
    const std::string& text = link.native();
    std::error_code ec;
    if (!text.ends_with(deleted) || fs::exists(link, ec)) return link;
    return fs::path(text.substr(0, text.size() - deleted.size()));
}

}  // namespace orv::app
