/*
 * Builds repeatable input for the scale benchmarks: sample content depends only on the index, so
 * equal counts give equal entries and rows. fill_vault creates a vault through a locator and then
 * appends sample_entry results inside one modify call, while sample_csv writes similar rows as
 * plain text without a vault. Failed set-up aborts the process, so callers get no error to check.
 */
#include "scale_data.hpp"

#include <unistd.h>

#include <cstdlib>

namespace orv::bench {

namespace fs = std::filesystem;

vault::Entry sample_entry(int i) {
    vault::Entry e;
    // Starting at 100,000 keeps ids the same length: i = 0 ends in 100000, i = 9,999 in 109999.
    e.id = "AAAAAAAAAAAA" + std::to_string(100'000 + i);
    e.name = "Account number " + std::to_string(i);
    e.username = "user" + std::to_string(i) + "@example.org";
    e.password = "pw-" + std::to_string(i * 7919) + "-\"Xq!\"";
    e.url = "https://site" + std::to_string(i) + ".example.org/login";
    e.note = i % 3 == 0 ? "A short note, with an accent: é\nand a second line." : "";
    e.group = "Group " + std::to_string(i % 12);
    e.modified = 1'700'000'000 + i;
    e.kind = "login";
    if (i % 5 == 0) e.fields.push_back({"PIN", std::to_string(i % 10000), true});
    e.password_modified = e.modified;
    return e;
}

const fs::path& scratch_dir() {
    static const fs::path dir = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // mkdtemp replaces the X's in place, so the pattern must be a mutable string and holds the
        // real folder name afterwards.
        std::string pattern = (base / "orv-bench-scale-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    return dir;
}

vault::VaultLocator locator(const fs::path& path) {
    // The path is captured by value, so the locator may outlive the caller's argument.
    return [path] { return std::optional<fs::path>(path); };
}

void fill_vault(vault::VaultState& state, const fs::path& path, const std::string& password, const char* level,
                int count) {
    if (!state.create(locator(path), password, level, false)) std::abort();
    // One write for all entries rather than one per entry.
    auto filled =
        state.modify(locator(path), [count](vault::OpenVault& v) -> Result<vault::Undo, vault::VaultError> {
            for (int i = 0; i < count; ++i) v.entries.push_back(sample_entry(i));
            // Must cover the i % 12 of sample_entry: entry 25 belongs to "Group 1".
            for (int g = 0; g < 12; ++g) v.groups.push_back("Group " + std::to_string(g));
            return vault::Undo([](vault::OpenVault&) {});
        });
    if (!filled) std::abort();
}

std::string sample_csv(int rows) {
    std::string text = "name,url,username,password,note,folder\r\n";
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        text += "Account " + n + ",https://site" + n + ".example.org/login,user" + n + "@example.org,";
        text += "pw-" + std::to_string(i * 7919) + "-Xq!,";
        // The quotes keep the comma and line break inside one field; other rows leave the note
        // empty but still write its comma, so the column count holds.
        text += i % 3 == 0 ? "\"A note, with a comma\nand a second line\"," : ",";
        text += "Group " + std::to_string(i % 12) + "\r\n";
    }
    return text;
}

}  // namespace orv::bench
