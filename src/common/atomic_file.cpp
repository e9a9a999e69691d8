#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "common/random.hpp"
#include "common/utf8.hpp"
#include "common/write_all.hpp"

namespace orv {

namespace {

namespace fs = std::filesystem;

int retry_open(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Removes a leftover of an earlier failed write, but never a folder or
// anything else that is not a plain file or a link: those make the write fail.
bool remove_stale(const fs::path& temp) {
    struct stat st {};
    if (::lstat(temp.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
    return ::unlink(temp.c_str()) == 0 || errno == ENOENT;
}

void sync_folder(const fs::path& folder) {
    const int fd = retry_open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    // The new name is already visible; a folder flush that fails cannot
    // be undone, so it does not turn a done replacement into a failure.
    (void)::fsync(fd);
    ::close(fd);
}

// Creates the temporary file for `target` exclusively: the shared name after
// removing a leftover, or a name of its own. Sets `temp` to the name used.
int create_temp(const fs::path& target, const AtomicWriteOptions& options, fs::path& temp) {
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    if (!options.unique_temp) {
        temp = temp_path_for(target, options.fallback_name);
        if (!remove_stale(temp)) return -1;
        return retry_open(temp.c_str(), flags, 0600);
    }
    static constexpr char hex[] = "0123456789abcdef";
    const fs::path shared = temp_path_for(target, options.fallback_name);
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char raw[6];
        if (!random_bytes(raw, sizeof raw)) return -1;
        std::string suffix = ".";
        for (unsigned char b : raw) {
            suffix.push_back(hex[b >> 4]);
            suffix.push_back(hex[b & 0xF]);
        }
        std::string name = shared.filename().string();
        name.insert(name.size() - 4, suffix);  // before ".tmp"
        temp = shared.parent_path() / name;
        const int fd = retry_open(temp.c_str(), flags, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Moves `temp` to `target` without replacing an existing file.
AtomicWrite publish_if_absent(const fs::path& temp, const fs::path& target) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return AtomicWrite::Ok;
    }
    if (errno == EEXIST) return AtomicWrite::Exists;
    if (errno != EINVAL && errno != ENOSYS) return AtomicWrite::Failed;
    // File systems without RENAME_NOREPLACE: link(2) refuses an existing target too.
    if (::link(temp.c_str(), target.c_str()) != 0) {
        return errno == EEXIST ? AtomicWrite::Exists : AtomicWrite::Failed;
    }
    ::unlink(temp.c_str());
    return AtomicWrite::Ok;
}

}  // namespace

fs::path temp_path_for(const fs::path& target, std::string_view fallback_name) {
    std::string name = target.filename().string();
    if (name.empty() || !is_valid_utf8(name)) name = std::string(fallback_name);
    name += ".tmp";
    return target.parent_path() / name;
}

std::optional<fs::path> link_destination(const fs::path& target) {
    fs::path current = target;
    // As many links as the kernel follows in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno == ENOENT) return current;  // the write creates it
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return current;
        std::error_code ec;
        fs::path next = fs::read_symlink(current, ec);
        if (ec || next.empty()) return std::nullopt;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::nullopt;
}

bool make_private_dirs(const fs::path& folder) {
    if (folder.empty()) return true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const fs::path parent = folder.parent_path();
    if (parent != folder && !make_private_dirs(parent)) return false;
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    // Another writer may have made it meanwhile.
    return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

AtomicWrite write_file_atomic(const fs::path& requested, std::string_view bytes,
                              const AtomicWriteOptions& options) {
    return write_file_atomic(
        requested, [bytes](const FilePieces& write) { return write(bytes); }, options);
}

AtomicWrite write_file_atomic(const fs::path& requested, const std::function<bool(const FilePieces&)>& fill,
                              const AtomicWriteOptions& options) {
    // Resolved once: the temporary file, the rename and the folder flush all
    // happen beside the file the link leads to, never over the link itself.
    const auto destination = link_destination(requested);
    if (!destination) return AtomicWrite::Failed;
    const fs::path& target = *destination;
    const fs::path folder = target.parent_path();
    if (options.make_folders && !make_private_dirs(folder)) return AtomicWrite::Failed;

    fs::path temp;
    const int fd = create_temp(target, options, temp);
    if (fd < 0) return AtomicWrite::Failed;

    bool written = false;
    try {
        written = fill([fd](std::string_view piece) { return write_all(fd, piece); });
    } catch (...) {
        // Whatever stopped the bytes being made leaves no half-written file.
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (written && options.sync) written = ::fsync(fd) == 0;
    if (::close(fd) != 0) written = false;
    if (!written) {
        ::unlink(temp.c_str());
        return AtomicWrite::Failed;
    }

    AtomicWrite result = AtomicWrite::Ok;
    if (options.publish == Publish::IfAbsent) {
        result = publish_if_absent(temp, target);
    } else if (::rename(temp.c_str(), target.c_str()) != 0) {
        result = AtomicWrite::Failed;
    }
    if (result != AtomicWrite::Ok) {
        ::unlink(temp.c_str());
        return result;
    }
    if (options.sync) sync_folder(folder);
    return AtomicWrite::Ok;
}

}  // namespace orv
