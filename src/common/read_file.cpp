#include "common/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "common/secret.hpp"

namespace orv {

std::optional<std::string> read_file(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    // Read straight into the text, never through a buffer on the stack: a
    // large frame would push the calls below it (and the registers the
    // dynamic linker saves there) past the stack wipe after each request,
    // and the file may be a CSV export full of passwords.
    struct stat st {};
    const std::size_t expected =
        ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : std::size_t{0};
    std::string out(expected + 1, '\0');  // one byte more, so the end shows in the same read
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) {
            // Grown by hand so that the old room is wiped, not just freed.
            std::string bigger(out.size() * 2, '\0');
            std::memcpy(bigger.data(), out.data(), used);
            wipe(out);
            out.swap(bigger);
        }
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            wipe(out);
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(used);
    return out;
}

bool metadata_readable(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace orv
