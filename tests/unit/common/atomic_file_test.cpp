/*
 * Checks that write_file_atomic either puts the whole new content at its target or leaves the old
 * content as it was. Each test builds a small scene in its own temporary folder, writes, and then
 * looks at the content, the mode and what else lies in the folder. The content passes through a
 * temporary file beside the destination, so many tests put something at that name first or check
 * that nothing stays behind. Symbolic links are followed to the file at their end and kept, and
 * the helpers link_destination, temp_path_for and make_private_dirs are also checked directly.
 */
#include "common/atomic_file.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace orv {
namespace {

using test::mode_of;
using test::slurp;
using test::TempDir;
namespace fs = std::filesystem;

// The stream is a temporary object, closed at the end of the statement, so the text is in the file
// before the next line runs. An existing file is emptied first.
void put(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

TEST(AtomicFile, CreatesPrivateFoldersAndFile) {
    TempDir dir;
    const fs::path target = dir / "a" / "b" / "store.dat";
    // Neither "a" nor "b" exists yet, so one call has to make both folders as well as the file.
    ASSERT_EQ(write_file_atomic(target, "hello"), AtomicWrite::Ok);
    EXPECT_EQ(slurp(target), "hello");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(mode_of(dir / "a"), 0700u);
    EXPECT_EQ(mode_of(dir / "a" / "b"), 0700u);
    EXPECT_FALSE(fs::exists(dir / "a" / "b" / "store.dat.tmp"));
}

TEST(AtomicFile, ReplacesAndClearsStaleTemporaries) {
    TempDir dir;
    const fs::path target = dir / "store.dat";
    put(target, "old");
    put(dir / "elsewhere", "keep");

    // A stale temporary file is removed; a stale symlink too, without
    // writing through it.
    put(dir / "store.dat.tmp", "stale");
    ASSERT_EQ(write_file_atomic(target, "new"), AtomicWrite::Ok);
    EXPECT_EQ(slurp(target), "new");

    fs::create_symlink(dir / "elsewhere", dir / "store.dat.tmp");
    // Opening the link for writing would empty "elsewhere"; its content, checked below, shows that
    // the link itself was removed.
    ASSERT_EQ(write_file_atomic(target, "newer"), AtomicWrite::Ok);
    EXPECT_EQ(slurp(target), "newer");
    EXPECT_EQ(slurp(dir / "elsewhere"), "keep");
    // The target began as a file made by put, with the default mode; the replacement brings its
    // own private mode.
    EXPECT_EQ(mode_of(target), 0600u);
}

TEST(AtomicFile, FolderAtTemporaryNameFailsAndKeepsTarget) {
    TempDir dir;
    const fs::path target = dir / "store.dat";
    put(target, "old");
    fs::create_directory(dir / "store.dat.tmp");
    // With IfAbsent the target exists too, yet the result is Failed and not Exists: the blocked
    // temporary name is met before the target is looked at.
    for (Publish publish : {Publish::Replace, Publish::IfAbsent}) {
        EXPECT_EQ(write_file_atomic(target, "new", {.publish = publish}), AtomicWrite::Failed);
        EXPECT_EQ(slurp(target), "old");
        EXPECT_TRUE(fs::is_directory(dir / "store.dat.tmp"));
    }
}

// Written in pieces: the pieces in order, and a writer that stops (says so,
// or throws) leaves the target and no temporary file behind.
TEST(AtomicFile, PiecesInOrderAndAStoppedFillKeepsTarget) {
    TempDir dir;
    const fs::path target = dir / "store.dat";
    put(target, "old");
    // The && chain goes on only while write returns true, so an empty piece must count as success
    // or "cd" would be missing.
    const auto pieces = [](const FilePieces& write) { return write("ab") && write("") && write("cd"); };
    ASSERT_EQ(write_file_atomic(target, pieces), AtomicWrite::Ok);
    EXPECT_EQ(slurp(target), "abcd");

    // The first piece is accepted and then the writer gives up, so a partly written temporary file
    // has to be cleaned away.
    const auto stops = [](const FilePieces& write) { return write("half") && false; };
    EXPECT_EQ(write_file_atomic(target, stops), AtomicWrite::Failed);
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not convert to the bool result a writer gives.
    const auto throws = [](const FilePieces& write) -> bool {
        write("half");
        throw std::runtime_error("no more bytes");
    };
    EXPECT_THROW(write_file_atomic(target, throws), std::runtime_error);
    // One check after both stopped writers: neither "half" reached the target, although the second
    // left by an exception that passed through to the caller.
    EXPECT_EQ(slurp(target), "abcd");
    EXPECT_FALSE(fs::exists(dir / "store.dat.tmp"));
}

TEST(AtomicFile, IfAbsentNeverReplaces) {
    TempDir dir;
    const fs::path target = dir / "store.dat";
    ASSERT_EQ(write_file_atomic(target, "first", {.publish = Publish::IfAbsent}), AtomicWrite::Ok);
    EXPECT_EQ(write_file_atomic(target, "second", {.publish = Publish::IfAbsent}), AtomicWrite::Exists);
    EXPECT_EQ(slurp(target), "first");
    EXPECT_FALSE(fs::exists(dir / "store.dat.tmp"));

    // Through a link: a file at its end is kept, a dangling link gets its file.
    fs::create_symlink(dir / "store.dat", dir / "link.dat");
    // Existence is judged at the end of the link and not at the link: this one leads to a file, so
    // Exists; the dangling one below leads to nothing, so the file is made there.
    EXPECT_EQ(write_file_atomic(dir / "link.dat", "x", {.publish = Publish::IfAbsent}), AtomicWrite::Exists);
    EXPECT_EQ(slurp(target), "first");
    fs::create_symlink(dir / "missing", dir / "dangling.dat");
    EXPECT_EQ(write_file_atomic(dir / "dangling.dat", "y", {.publish = Publish::IfAbsent}), AtomicWrite::Ok);
    EXPECT_EQ(slurp(dir / "missing"), "y");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.dat"));
}

// Every name in `folder` (links included, not followed).
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to compare equal to a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, WritesThroughALinkAndKeepsIt) {
    // An empty link_text stands for the absolute path of the destination, which is known only once
    // the loop has made its folder.
    const struct {
        const char* name;
        fs::path link_text;         // what the link at dir/store/notes.dat holds
        fs::path destination;       // the file that must get the content, under dir
        bool existing;              // the destination holds an old content first
        // Relative to dir/other, where hop.dat lies. Resolving "real.dat" against dir/store, where
        // the chain starts, would put the file in the wrong folder.
        fs::path second_link = {};  // a link at dir/other/hop.dat, for chains
    } cases[] = {
        {"absolute", "", "other/real.dat", true},
        {"relative", "../other/real.dat", "other/real.dat", true},
        {"chain of two", "", "other/real.dat", true, "real.dat"},
        {"dangling", "", "other/real.dat", false},
        {"dangling into a missing folder", "", "other/new/real.dat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directories(dir / "store");
        fs::create_directories(dir / "other");
        const fs::path dest = dir / c.destination;
        if (c.existing) put(dest, "old");
        fs::path link_text = c.link_text.empty() ? dest : c.link_text;
        // For a chain, notes.dat points to hop.dat, and hop.dat points to the real file.
        if (!c.second_link.empty()) {
            fs::create_symlink(c.second_link, dir / "other" / "hop.dat");
            link_text = dir / "other" / "hop.dat";
        }
        const fs::path link = dir / "store" / "notes.dat";
        fs::create_symlink(link_text, link);

        // Two rounds, because for a dangling link the first write creates the destination and the
        // second replaces it. The link must hold the same text after both.
        for (const char* content : {"first", "second"}) {
            ASSERT_EQ(write_file_atomic(link, content), AtomicWrite::Ok);
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), link_text);
            EXPECT_EQ(slurp(dest), content);
            EXPECT_EQ(mode_of(dest), 0600u);
        }
        // Nothing was left or put beside the link or the file.
        EXPECT_EQ(names_in(dir / "store"), std::vector<std::string>{"notes.dat"});
        // names_in returns sorted names, so "hop.dat" goes in front of "real.dat".
        std::vector<std::string> expected{dest.filename().string()};
        if (!c.second_link.empty()) expected.insert(expected.begin(), "hop.dat");
        EXPECT_EQ(names_in(dest.parent_path()), expected);
    }
}

TEST(AtomicFile, LinkLoopFailsAndWritesNothing) {
    TempDir dir;
    fs::create_symlink(dir / "b.dat", dir / "a.dat");
    fs::create_symlink(dir / "a.dat", dir / "b.dat");
    EXPECT_EQ(write_file_atomic(dir / "a.dat", "x"), AtomicWrite::Failed);
    // A loop has no end to write to, so the result is empty. A path that is no link is its own
    // destination, even when nothing exists there, as "plain.dat" shows below.
    EXPECT_FALSE(link_destination(dir / "a.dat"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.dat", "b.dat"}));
    EXPECT_EQ(link_destination(dir / "plain.dat"), dir / "plain.dat");
}

TEST(AtomicFile, UniqueTemporaryInAFolderThatIsNotOurs) {
    TempDir dir;
    put(dir / "backup.orvane", "old backup");
    put(dir / "backup.orvane.tmp", "the user's own file");
    // In a folder the user chose, "backup.orvane.tmp" may be a file of theirs, so it must not be
    // cleared as stale; unique_temp picks another name, which is gone again once the write is
    // done.
    const AtomicWriteOptions options{.make_folders = false, .unique_temp = true};
    ASSERT_EQ(write_file_atomic(dir / "backup.orvane", "new backup", options), AtomicWrite::Ok);
    EXPECT_EQ(slurp(dir / "backup.orvane"), "new backup");
    EXPECT_EQ(slurp(dir / "backup.orvane.tmp"), "the user's own file");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"backup.orvane", "backup.orvane.tmp"}));
    // A missing folder is a failure, not made.
    EXPECT_EQ(write_file_atomic(dir / "missing" / "b.orvane", "x", options), AtomicWrite::Failed);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(AtomicFile, TemporaryNameFallsBackForNamesThatAreNotText) {
    // "\xc3\xa9" is valid UTF-8 and is kept, while "\xff" never is, so the given fallback name
    // takes the place of the file name. A path ending in "/" has no file name and gets the same.
    // The folder part stays in each case.
    const struct {
        fs::path target;
        fs::path temp;
    } cases[] = {
        {"/d/notes.dat", "/d/notes.dat.tmp"},
        {"/d/caf\xc3\xa9.dat", "/d/caf\xc3\xa9.dat.tmp"},
        {"/d/bad\xff.dat", "/d/vault.orvane.tmp"},
        {"/d/", "/d/vault.orvane.tmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(temp_path_for(c.target, "vault.orvane"), c.temp) << c.target;
}

TEST(AtomicFile, FileInPlaceOfFolderFails) {
    TempDir dir;
    put(dir / "plain", "x");
    // "plain" is a regular file, so no folder can be made or entered at that path; the write
    // reports Failed instead of removing the file to make room.
    EXPECT_EQ(write_file_atomic(dir / "plain" / "store.dat", "y"), AtomicWrite::Failed);
    EXPECT_FALSE(make_private_dirs(dir / "plain" / "sub"));
}

}  // namespace
}  // namespace orv
