/*
 * Checks on real files that close_to_others takes group and other access away from our own files
 * and folders, and that close_store_paths applies this to the data folder and both stores. Modes
 * are set with chmod, the call is made, and then both the resulting mode and the reported line are
 * compared. The cases left alone matter as much as those narrowed: links, the wrong kind of thing,
 * missing paths and what belongs to another user.
 */
#include "app/private_modes.hpp"
#include "platform/linux/user_folders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/settings/settings.hpp"
#include "temp_dir.hpp"

namespace orv::app {
namespace {

const platform::linux_host::XdgFolders folders;

using test::mode_of;
using test::TempDir;
namespace fs = std::filesystem;

// The mode of a newly created file is cut by the umask, so chmod sets the exact one afterwards.
void make_file(const fs::path& p, mode_t mode) {
    std::ofstream(p) << "x";
    ::chmod(p.c_str(), mode);
}

void make_folder(const fs::path& p, mode_t mode) {
    fs::create_directories(p);
    ::chmod(p.c_str(), mode);
}

// Folders end at 0700 and files at 0600, but only if group or others had some access. 0711 and
// 0604 count as open, while 0400 is already closed and must not be widened to 0600. A link, or a
// file where a folder is due, is neither changed nor reported.
TEST(CloseToOthers, NarrowsOurOwnAndLeavesTheRest) {
    const struct {
        const char* name;
        bool folder;       // what the check asks for
        bool make_dir;     // what is there
        mode_t mode;       // 0: nothing there
        bool link;         // a link to it instead
        mode_t after;      // of the thing itself
        const char* line;  // the start of the reported line; nullptr: none
    } cases[] = {
        {"folder 0755", true, true, 0755, false, 0700, "was open to other users (0755), now 0700"},
        {"folder 0711", true, true, 0711, false, 0700, "was open to other users (0711), now 0700"},
        {"folder 0700", true, true, 0700, false, 0700, nullptr},
        {"file 0644", false, false, 0644, false, 0600, "was open to other users (0644), now 0600"},
        {"file 0604", false, false, 0604, false, 0600, "was open to other users (0604), now 0600"},
        {"file 0660", false, false, 0660, false, 0600, "was open to other users (0660), now 0600"},
        {"file 0600", false, false, 0600, false, 0600, nullptr},
        {"file 0400", false, false, 0400, false, 0400, nullptr},
        {"linked folder 0755", true, true, 0755, true, 0755, nullptr},
        {"linked file 0644", false, false, 0644, true, 0644, nullptr},
        {"a folder where a file is due", false, true, 0755, false, 0755, nullptr},
        {"a file where a folder is due", true, false, 0644, false, 0644, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path thing = dir / "thing";
        if (c.make_dir)
            make_folder(thing, c.mode);
        else
            make_file(thing, c.mode);
        // For the link cases the call gets the link, but the mode is read from the target, so
        // following the link would show.
        const fs::path asked = c.link ? dir / "link" : thing;
        if (c.link) fs::create_symlink(thing, asked);
        const auto line = close_to_others(asked, c.folder);
        EXPECT_EQ(mode_of(thing), c.after);
        if (c.line == nullptr) {
            EXPECT_FALSE(line) << *line;
        } else {
            ASSERT_TRUE(line);
            EXPECT_EQ(*line, "Orvane: " + asked.string() + " " + c.line);
        }
    }
    TempDir dir;
    // A path with nothing behind it is no event: no line, whichever kind was asked for.
    EXPECT_FALSE(close_to_others(dir / "missing", false));
    EXPECT_FALSE(close_to_others(dir / "missing", true));
}

TEST(CloseToOthers, AnotherUsersFileIsReportedNotChanged) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user";
    TempDir dir;
    const fs::path file = dir / "theirs";
    make_file(file, 0644);
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    const auto line = close_to_others(file, false);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "Orvane: " + file.string() + " is open to other users (0644) and is not ours to close");
    // Root could have changed the mode, so 0644 here shows that the owner was looked at and not
    // merely that chmod failed.
    EXPECT_EQ(mode_of(file), 0644u);
}

// The data folder and both store files, the vault where the settings put it.
TEST(CloseStorePaths, TheDataFolderAndBothStores) {
    TempDir dir;
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    config::AppContext ctx;
    // This exact identifier makes the stores cache.dat and notes.dat, the names created below.
    ctx.identity.identifier = "com.tavlin.app";
    const fs::path data = dir / "com.tavlin.app";
    make_folder(data, 0755);
    make_folder(dir / "elsewhere", 0755);
    make_file(data / "cache.dat", 0666);
    make_file(dir / "elsewhere" / "notes.dat", 0644);
    make_file(data / "notes.dat", 0644);  // not the vault once the settings moved it
    Config moved;
    moved.vault_path = (dir / "elsewhere" / "notes.dat").string();
    ASSERT_TRUE(save_settings(data / "config.json", moved));

    // Has to run before the variable is restored, since the data folder is looked up through it.
    const auto lines = close_store_paths(folders, ctx);
    if (before)
        ::setenv("XDG_DATA_HOME", before->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");

    // One line each for the data folder, cache.dat and the moved vault.
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_EQ(mode_of(data / "cache.dat"), 0600u);
    EXPECT_EQ(mode_of(dir / "elsewhere" / "notes.dat"), 0600u);
    EXPECT_EQ(mode_of(dir / "elsewhere"), 0755u);  // the user's folder, not ours
    EXPECT_EQ(mode_of(data / "notes.dat"), 0644u);
}

}  // namespace
}  // namespace orv::app
