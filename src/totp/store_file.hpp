// Looking at and reading the authenticator file.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "totp/error.hpp"

namespace orv::totp {

// The whole file: NotFound when nothing is there, Io when it cannot be read.
Result<std::string, TotpError> read_store_file(const std::filesystem::path& path);

}  // namespace orv::totp
