// Looks into a store's file that need no password; they never fail.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orv::store {

// The file's textual `level` (last occurrence), else `fallback`.
std::string file_level(const std::filesystem::path& path, std::string_view fallback);
// Whether the file's `rec_wrap` is a non-empty text; false when it cannot
// be read or is not a JSON object.
bool file_has_recovery(const std::filesystem::path& path);

}  // namespace orv::store
