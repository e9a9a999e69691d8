/*
 * Turns start at login on and off by writing, removing and reading one small text file. The three
 * methods of DesktopAutostart work out the path anew through autostart_path, and enable fills the
 * file with autostart_entry, which escapes the program's path for the Exec line. No result is
 * cached: the file is the only state, so a change made by another program shows at the next call.
 */
#include "platform/linux/autostart.hpp"

#include <system_error>

#include "common/atomic_file.hpp"
#include "common/read_file.hpp"

namespace orv::platform::linux_host {

namespace fs = std::filesystem;

namespace {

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

std::optional<fs::path> autostart_path(const UserFolders& folders, std::string_view product) {
    auto home = folders.config_home();
    if (!home) return std::nullopt;
    return *home / "autostart" / (std::string(product) + ".desktop");
}

// The order undoes what a reader does in reverse: string escapes go first, then the quoting. So a
// '$' ends up behind two backslashes and one backslash becomes four; /opt/50%$x gives
// "/opt/50%%\\$x", quotes included.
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

std::string autostart_entry(std::string_view product, const fs::path& program) {
    std::string name = string_value(product);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=" +
           name +
           "\n"
           "Exec=" +
           desktop_exec_argument(program.string()) + " " + std::string(startup_flag) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool DesktopAutostart::enable() {
    auto path = autostart_path(folders_, product_);
    if (!path || !program_) return false;
    AtomicWriteOptions options;
    options.fallback_name = "autostart.desktop";
    return write_file_atomic(*path, autostart_entry(product_, *program_), options) == AtomicWrite::Ok;
}

bool DesktopAutostart::disable() {
    auto path = autostart_path(folders_, product_);
    if (!path) return false;
    std::error_code ec;
    // For a missing file remove returns false and leaves ec clear, so the returned value has to be
    // tested too.
    return fs::remove(*path, ec) && !ec;
}

bool DesktopAutostart::enabled() {
    auto path = autostart_path(folders_, product_);
    if (!path) return false;
    auto text = read_file(*path);
    if (!text) return false;
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        // A last line without a line break still counts: in "A\nHidden=true" the second search
        // finds nothing, end becomes 13, and start then moves to 14 and ends the loop.
        if (end == std::string::npos) end = text->size();
        std::string_view line(text->data() + start, end - start);
        // The whole line must match, so trailing spaces or other spellings leave the entry
        // enabled.
        if (line == "Hidden=true") return false;
        start = end + 1;
    }
    return true;
}

std::optional<fs::path> current_program() {
    std::error_code ec;
    // Reads the link's text without following it, which works even when the target has been
    // replaced.
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return program_from_exe_link(p);
}

fs::path program_from_exe_link(const fs::path& link) {
    constexpr std::string_view deleted = " (deleted)";
    const std::string& text = link.native();
    std::error_code ec;
    // A file really named with this ending exists under the full name and is kept. Otherwise
    // "/usr/bin/x (deleted)" becomes "/usr/bin/x"; a failed existence check counts as absent.
    if (!text.ends_with(deleted) || fs::exists(link, ec)) return link;
    return fs::path(text.substr(0, text.size() - deleted.size()));
}

}  // namespace orv::platform::linux_host
