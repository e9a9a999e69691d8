// Reading a whole file in one go.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orv {

// The file's bytes, or nullopt when it cannot be opened or read (a folder included).
std::optional<std::string> read_file(const std::filesystem::path& path);

// At most the first `limit` bytes of the file, or nullopt as read_file.
std::optional<std::string> read_file_head(const std::filesystem::path& path, std::size_t limit);

// Something exists at `path`: its metadata can be read through any links (a
// folder counts). The one "is the store there" rule of both stores: a
// dangling link, a loop or a place that cannot be looked at is nothing there,
// so a create then writes the file (through the link) or fails.
bool metadata_readable(const std::filesystem::path& path);

}  // namespace orv
