// The file that is opened: a ZIP archive's single entry, or the download.
#include <gtest/gtest.h>
#include <zip.h>

#include <utility>
#include <vector>

#include "app/update/package.hpp"
#include "temp_folder.hpp"

namespace orv::app {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// An archive written by libzip, entries stored uncompressed so tests can find their bytes.
std::string make_zip(const Entries& entries) {
    // The folder must outlive the slurp in the return statement, which copies the archive into a
    // string first.
    test::TempFolder folder;
    const auto path = folder.path() / "t.zip";
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, data] : entries) {
        // The last argument, 0, tells libzip not to free the buffer. It does not copy it either
        // and reads the bytes only in zip_close, so `entries` must stay alive until then.
        zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_int64_t at = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(at, 0) << name;
        zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
    }
    // Closing is what writes the archive to disk; before this there is nothing complete to read
    // back.
    EXPECT_EQ(zip_close(z), 0);
    return test::slurp(path);
}

TEST(Package, TheOnlyEntryOfAnArchiveIsTaken) {
    // Longer than 64 KiB (65,536 bytes), so the entry cannot come whole out of one buffer of that
    // size.
    const std::string payload(70000, 'p');
    auto got = unzip_package(make_zip({{"Orvane_0.59.0_amd64.deb", payload}}), 1 << 20);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->name, "Orvane_0.59.0_amd64.deb");
    EXPECT_EQ(got->bytes, payload);
}

TEST(Package, ArchivesWithoutOneAcceptableEntryAreRefused) {
    // An end-of-directory record alone: 4 signature bytes and 18 zeros. It is built by hand
    // because libzip removes an archive without entries instead of writing it.
    const std::string empty_archive = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    struct Case {
        const char* what;
        std::string archive;
    };
    const Case cases[] = {
        {"no entry", empty_archive},
        {"two entries", make_zip({{"a.deb", "a"}, {"b.deb", "b"}})},
        {"a folder", make_zip({{"sub/", ""}})},
        {"a path", make_zip({{"sub/pkg.deb", "x"}})},
        {"an absolute path", make_zip({{"/tmp/pkg.deb", "x"}})},
        {"a parent", make_zip({{"../pkg.deb", "x"}})},
        {"dots inside", make_zip({{"pkg..deb", "x"}})},
        {"dot", make_zip({{".", "x"}})},
        {"not an archive", "PK\x03\x04 and then nothing"},
    };
    for (const Case& c : cases) {
        // is_zip goes by the leading bytes, so even the last case passes it. This shows that the
        // refusals below come from unzip_package.
        EXPECT_TRUE(is_zip(c.archive)) << c.what;
        EXPECT_FALSE(unzip_package(c.archive, 1 << 20).has_value()) << c.what;
    }
}

TEST(Package, DamagedOrOversizedEntriesAreRefused) {
    const std::string payload = "0123456789abcdef-payload";
    std::string archive = make_zip({{"p.deb", payload}});
    // The limit is inclusive: the payload has 24 bytes, so 23 refuses it and 24 lets it through.
    EXPECT_FALSE(unzip_package(archive, payload.size() - 1).has_value());
    EXPECT_TRUE(unzip_package(archive, payload.size()).has_value());
    // The payload can be found because make_zip stores entries uncompressed.
    auto at = archive.find(payload);
    ASSERT_NE(at, std::string::npos);
    archive[at + 3] ^= 1;  // breaks the CRC only
    EXPECT_FALSE(unzip_package(archive, 1 << 20).has_value());
}

TEST(Package, ZipIsRecognisedByItsSignature) {
    EXPECT_TRUE(is_zip(make_zip({{"a", "b"}})));
    EXPECT_FALSE(is_zip("!<arch>\ndebian-binary"));
    // The first two signature bytes alone are not enough, and the text is shorter than a whole
    // signature.
    EXPECT_FALSE(is_zip("PK"));
    EXPECT_FALSE(is_zip(""));
}

TEST(Package, NameComesFromThePlainLastSegmentOfTheAddress) {
    struct Case {
        const char* url;
        const char* name;
    };
    // The query and fragment are cut off before the name is taken. A last segment that is empty,
    // starts with a dot or holds "%" or a space is not repaired or decoded; the fallback replaces
    // it whole.
    const Case cases[] = {
        {"https://h/r/Orvane_0.59.0_amd64.deb", "Orvane_0.59.0_amd64.deb"},
        {"https://h/r/pkg.AppImage?token=1#x", "pkg.AppImage"},
        {"https://h/r/", "fallback"},
        {"https://h/r/.hidden", "fallback"},
        {"https://h/r/..", "fallback"},
        {"https://h/r/a%2Fb.deb", "fallback"},
        {"https://h/r/with space.deb", "fallback"},
    };
    for (const Case& c : cases) EXPECT_EQ(package_name(c.url, "fallback"), c.name) << c.url;
}

}  // namespace
}  // namespace orv::app
