/*
 * Checks write_file_atomic, which puts the new content under a temporary name beside the target
 * and then publishes it there. Each test prepares a folder with put or a symlink, writes, and
 * looks at the result code, the target's bytes and what remains at the temporary name. With
 * Publish::Replace an existing target gives way; with Publish::IfAbsent it stays and the call
 * returns Exists.
 */
#include "common/atomic_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "temp_dir.hpp"

namespace orv {
namespace {

using test::mode_of;
using test::slurp;
using test::TempDir;
namespace fs = std::filesystem;

// The unnamed stream closes at the end of the statement, so the bytes are in the file before the
// next step.
void put(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }

TEST(AtomicFile, CreatesPrivateFoldersAndFile) {
    TempDir dir;
    const fs::path target = dir / "a" / "b" / "store.dat";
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
    ASSERT_EQ(write_file_atomic(target, "newer"), AtomicWrite::Ok);
    EXPECT_EQ(slurp(target), "newer");
    EXPECT_EQ(slurp(dir / "elsewhere"), "keep");
    // put created the first target with default permissions, so mode 0600 shows that the old file
    // was replaced by a new one, not overwritten in place.
    EXPECT_EQ(mode_of(target), 0600u);
}

TEST(AtomicFile, FolderAtTemporaryNameFailsAndKeepsTarget) {
    TempDir dir;
    const fs::path target = dir / "store.dat";
    put(target, "old");
    fs::create_directory(dir / "store.dat.tmp");
    // Only stale files and links are cleared away. A folder at the temporary name stays, and the
    // write fails in both modes.
    for (Publish publish : {Publish::Replace, Publish::IfAbsent}) {
        EXPECT_EQ(write_file_atomic(target, "new", {.publish = publish}), AtomicWrite::Failed);
        EXPECT_EQ(slurp(target), "old");
        EXPECT_TRUE(fs::is_directory(dir / "store.dat.tmp"));
    }
}

TEST(AtomicFile, IfAbsentNeverReplaces) {
    TempDir dir;
    const fs::path target = dir / "store.dat";
    ASSERT_EQ(write_file_atomic(target, "first", {.publish = Publish::IfAbsent}), AtomicWrite::Ok);
    EXPECT_EQ(write_file_atomic(target, "second", {.publish = Publish::IfAbsent}), AtomicWrite::Exists);
    EXPECT_EQ(slurp(target), "first");
    EXPECT_FALSE(fs::exists(dir / "store.dat.tmp"));

    // A dangling symlink is something at the target too.
    fs::create_symlink(dir / "missing", dir / "link.dat");
    EXPECT_EQ(write_file_atomic(dir / "link.dat", "x", {.publish = Publish::IfAbsent}), AtomicWrite::Exists);
    // The link's destination must stay missing, which shows that nothing was written through the
    // link.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The byte 0xFF cannot occur in UTF-8, and a path ending in a slash has no file name; both take
// the fallback name. The temporary stays in the target's folder either way.
TEST(AtomicFile, TemporaryNameFallsBackForNamesThatAreNotText) {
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
    EXPECT_EQ(write_file_atomic(dir / "plain" / "store.dat", "y"), AtomicWrite::Failed);
    EXPECT_FALSE(make_private_dirs(dir / "plain" / "sub"));
}

}  // namespace
}  // namespace orv
