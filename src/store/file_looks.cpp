/*
 * Each call reads and parses the whole file anew, and any failure on the way becomes the caller's
 * fallback or false.
 */
#include "store/file_looks.hpp"

#include <optional>

#include "common/json.hpp"
#include "common/read_file.hpp"

namespace orv::store {

namespace {

// The last member `name` of the file's top object, when it is a text.
std::optional<std::string> last_text(const std::filesystem::path& path, std::string_view name) {
    auto bytes = read_file(path);
    if (!bytes) return std::nullopt;
    auto value = json::parse(*bytes);
    if (!value || !value->is_object()) return std::nullopt;
    const json::Value* found = value->find_last(name);
    // Only the last duplicate counts: {"level": "a", "level": 3} yields nothing, not "a".
    if (found == nullptr || !found->is_string()) return std::nullopt;
    return found->text;
}

}  // namespace

std::string file_level(const std::filesystem::path& path, std::string_view fallback) {
    auto level = last_text(path, "level");
    // An empty level text is still a text and is returned, not replaced by the fallback.
    return level ? *level : std::string(fallback);
}

bool file_has_recovery(const std::filesystem::path& path) {
    auto rec = last_text(path, "rec_wrap");
    return rec && !rec->empty();
}

}  // namespace orv::store
