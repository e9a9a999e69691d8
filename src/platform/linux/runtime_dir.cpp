/*
 * Picks a per-user directory, creates it if needed and returns it only if it is a real directory,
 * owned by this user and closed to group and others.
 */
#include "platform/linux/runtime_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace orv::platform::linux_host {

std::optional<std::filesystem::path> private_runtime_dir(std::string_view identifier) {
    std::filesystem::path dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        dir = std::filesystem::path(runtime) / std::string(identifier);
    } else {
        // The user id keeps users apart in the shared /tmp: uid 1000 gets a name ending in
        // "-1000".
        dir = std::filesystem::path("/tmp") / (std::string(identifier) + "-" + std::to_string(::getuid()));
    }
    // An existing entry is accepted here and judged by the checks below.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    // Another user could have made it first in a shared /tmp.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return dir;
}

}  // namespace orv::platform::linux_host
