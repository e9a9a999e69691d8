// Looking at and reading the authenticator file.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "totp/error.hpp"

namespace orv::totp {

// Something is at `path` whose metadata can be read.
bool file_exists(const std::filesystem::path& path);
// Only a path that does not exist counts as absent: any other failure to
// look may hide a file that must not be replaced.
bool file_absent(const std::filesystem::path& path);
// The whole file: NotFound when nothing is there, Io when it cannot be read.
Result<std::string, TotpError> read_store_file(const std::filesystem::path& path);

}  // namespace orv::totp
