/*
 * Loads the authenticator file whole, testing its metadata first so that a missing file is told
 * apart from a failed read.
 */
#include "totp/store_file.hpp"

#include "common/read_file.hpp"

namespace orv::totp {

Result<std::string, TotpError> read_store_file(const std::filesystem::path& path) {
    if (!metadata_readable(path)) return Err{TotpError::NotFound};
    auto bytes = read_file(path);
    if (!bytes) return Err{TotpError::Io};
    return std::move(*bytes);
}

}  // namespace orv::totp
