/*
 * Narrows the modes of the data folder and the store files so that group and others lose their
 * access. close_store_paths works out the three paths and hands each to close_to_others, which
 * opens the path, inspects the descriptor and changes the mode through it. Lines for the error
 * output are gathered on the way, and no failure stops the remaining paths.
 */
#include "app/private_modes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/settings/paths.hpp"
#include "app/settings/settings.hpp"

namespace orv::app {

namespace {

constexpr mode_t others_bits = 077;

std::string octal(mode_t mode) {
    char text[8];
    // The mask drops the file type bits, so a regular file's 0100644 prints as "0644".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::optional<std::string> close_to_others(const std::filesystem::path& path, bool folder) {
    // O_NOFOLLOW: a link is the user's arrangement; what it points to stays as it
    // is.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (folder ? O_DIRECTORY : 0);
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer. Check and change both
    // use this descriptor, so they concern the same file even if the path is replaced meanwhile.
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> line;
    struct stat st {};
    const bool kind_ok = ::fstat(fd, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
    if (kind_ok && (st.st_mode & others_bits) != 0) {
        const std::string text = path_text(path);
        if (st.st_uid != ::geteuid()) {
            line =
                "Orvane: " + text + " is open to other users (" + octal(st.st_mode) + ") and is not ours to close";
        } else {
            // Keeps the owner's bits and the set-id and sticky bits: 0644 becomes 0600, 0755
            // becomes 0700.
            const mode_t narrowed = st.st_mode & 07700;
            line = ::fchmod(fd, narrowed) == 0 ? "Orvane: " + text + " was open to other users (" +
                                                     octal(st.st_mode) + "), now " + octal(narrowed)
                                               : "Orvane: " + text + " is open to other users (" +
                                                     octal(st.st_mode) + ") and cannot be closed";
        }
    }
    ::close(fd);
    return line;
}

std::vector<std::string> close_store_paths(const platform::UserFolders& folders, const config::AppContext& ctx) {
    std::vector<std::string> lines;
    auto add = [&lines](const std::optional<std::filesystem::path>& path, bool folder) {
        if (!path) return;
        if (auto line = close_to_others(*path, folder)) lines.push_back(std::move(*line));
    };
    add(app_data_dir(folders, ctx), true);
    add(resolve_vault_path(folders, ctx), false);
    add(resolve_totp_path(folders, ctx), false);
    return lines;
}

}  // namespace orv::app
