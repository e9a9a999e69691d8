#include "totp/store_file.hpp"

#include <cerrno>
#include <sys/stat.h>

#include "common/read_file.hpp"

namespace orv::totp {

bool file_exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool file_absent(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

Result<std::string, TotpError> read_store_file(const std::filesystem::path& path) {
    if (!file_exists(path)) return Err{TotpError::NotFound};
    auto bytes = read_file(path);
    if (!bytes) return Err{TotpError::Io};
    return std::move(*bytes);
}

}  // namespace orv::totp
