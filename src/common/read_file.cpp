#include "common/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "common/heap.hpp"
#include "common/secret.hpp"

namespace orv {

namespace {

// The first room when the size is not known beforehand (/proc files say 0).
constexpr std::size_t unknown_size_room = 4096;

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    // Read straight into the text, with no buffer on the stack: one of 64 KiB
    // left the file's first bytes (an imported CSV's passwords), and the
    // registers the dynamic linker saves in calls made below it, deeper than
    // the wipe after each request reaches.
    struct stat st {};
    std::size_t room = unknown_size_room;
    // One byte past the size, so a file that did not grow ends in one read.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) room = static_cast<std::size_t>(st.st_size) + 1;
    std::string out;
    for (;;) {
        const std::size_t used = out.size();
        // The rest of the size told, or as much again once the file has grown past it.
        const std::size_t want = used < room ? room - used : used;
        if (out.capacity() - used < want) {
            reserve_wiping(out, want);
            advise_huge_pages(out.data() + used, out.capacity() - used);
        }
        out.resize(out.capacity());
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        out.resize(used + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n == 0) break;
        if (n < 0 && errno != EINTR) {
            ::close(fd);
            wipe(out);
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

std::optional<std::string> read_file_head(const std::filesystem::path& path, std::size_t limit) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    std::string out(limit, '\0');
    std::size_t used = 0;
    while (used < limit) {
        const ssize_t n = ::read(fd, out.data() + used, limit - used);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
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
