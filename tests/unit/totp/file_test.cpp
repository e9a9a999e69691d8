/*
 * Checks the text layout of the TOTP file in both directions, then its writing to disk.
 * sample_store builds a session with random wraps and a random data key; serialize_totp_file turns
 * it into version 2 text, parse_totp_file_v2 splits that into base64 strings, and open_totp_data
 * decrypts the entries with the data key. The reader tests skip the writer and feed hand-made JSON
 * to pin what is accepted. The on-disk tests share a fixture that gives each test its own folder.
 */
#include "totp/file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/base64.hpp"
#include "common/json.hpp"
#include "common/random.hpp"
#include "totp/lifecycle.hpp"

namespace orv::totp {
namespace {

std::vector<std::uint8_t> random_vector(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    EXPECT_TRUE(random_bytes(v.data(), v.size()));
    return v;
}

// A store whose wraps are stand-ins: the file layer never opens them.
TotpSession sample_store(std::vector<TotpEntry> entries = {}) {
    TotpSession s;
    // Salt, nonce and wrapped key, with sizes in bytes. EmptyStoreLayout relies on their base64
    // lengths: 16 gives 24, 24 gives 32 and 48 gives 64 characters.
    s.password_wrap = {random_vector(16), random_vector(24), random_vector(48)};
    s.entries = std::move(entries);
    s.data_key = SecretBytes(random_vector(32));
    s.kdf = totp_params;
    return s;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(TotpFileWriter, EmptyStoreLayout) {
    const TotpSession store = sample_store();
    const auto text = serialize_totp_file(store);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->substr(0, 2), "{\n");
    EXPECT_EQ(text->back(), '}');
    EXPECT_EQ(text->find('\r'), std::string::npos);
    const auto lines = lines_of(*text);
    // The 12 fields plus the two brace lines make 14, so field i sits at lines[i + 1].
    ASSERT_EQ(lines.size(), 14u);
    const char* keys[] = {"version", "kdf_mem_kib", "kdf_iterations", "kdf_parallelism", "pw_salt",    "pw_nonce",
                          "pw_wrap", "rec_salt",    "rec_nonce",      "rec_wrap",        "data_nonce", "data_ct"};
    for (std::size_t i = 0; i < 12; ++i) {
        const std::string prefix = std::string("  \"") + keys[i] + "\": ";
        EXPECT_EQ(lines[i + 1].substr(0, prefix.size()), prefix) << lines[i + 1];
        EXPECT_EQ(lines[i + 1].back(), i == 11 ? '"' : ',');
    }
    EXPECT_EQ(lines[1], "  \"version\": 2,");
    EXPECT_EQ(lines[2], "  \"kdf_mem_kib\": 65536,");
    // Without a recovery wrap the rec_ fields are still written, as empty strings, and
    // open_totp_data turns them back into an absent recovery_wrap below.
    EXPECT_EQ(lines[8], "  \"rec_salt\": \"\",");
    EXPECT_EQ(lines[10], "  \"rec_wrap\": \"\",");

    const auto file = parse_totp_file_v2(*text);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pw_salt.size(), 24u);
    EXPECT_EQ(file->pw_nonce.size(), 32u);
    EXPECT_EQ(file->pw_wrap.size(), 64u);
    EXPECT_EQ(file->data_nonce.size(), 32u);
    // The payload is {"entries":[]}; with a 16-byte tag that makes 30 bytes, or 40 base64
    // characters.
    EXPECT_EQ(file->data_ct.size(), 40u);  // 14 payload bytes and the tag
    // A copy, since open_totp_data uses up the key it is handed, as the round-trip test checks.
    SecretBytes key = store.data_key;
    auto opened = open_totp_data(*file, key);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->recovery_wrap);
    EXPECT_TRUE(opened->entries.empty());
    EXPECT_EQ(opened->kdf, totp_params);
}

TEST(TotpFileWriter, RoundTripWithAccountsAndRecovery) {
    // The first entry needs JSON escapes and holds a two-byte UTF-8 character; the second has
    // empty strings, zero digits and a secret that is not Base32. Both must come back unchanged,
    // so the file layer neither validates entries nor fills in defaults.
    TotpSession store =
        sample_store({{"id1", "l\"\\\n", "Issuer \xc3\xa9", "JBSWY3DP", 8, 60}, {"id2", "", "", "=x-", 0, 0}});
    store.recovery_wrap = KeyWrap{random_vector(16), random_vector(24), random_vector(48)};
    const auto first = serialize_totp_file(store);
    // The same store written twice must differ in nonce and ciphertext: reusing a nonce under one
    // data key would break the encryption.
    const auto second = serialize_totp_file(store);
    ASSERT_TRUE(first && second);
    const auto a = parse_totp_file_v2(*first);
    const auto b = parse_totp_file_v2(*second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->data_nonce, b->data_nonce);
    EXPECT_NE(a->data_ct, b->data_ct);
    EXPECT_EQ(a->rec_wrap, base64_encode(store.recovery_wrap->wrapped));

    SecretBytes key = store.data_key;
    auto opened = open_totp_data(*a, key);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(key.empty() || key == SecretBytes(std::vector<std::uint8_t>(32, 0)));
    ASSERT_EQ(opened->entries.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const TotpEntry& want = store.entries[i];
        const TotpEntry& got = opened->entries[i];
        EXPECT_EQ(std::tie(got.id, got.label, got.issuer, got.secret, got.digits, got.period),
                  std::tie(want.id, want.label, want.issuer, want.secret, want.digits, want.period));
    }
    ASSERT_TRUE(opened->recovery_wrap);
    EXPECT_EQ(opened->recovery_wrap->salt, store.recovery_wrap->salt);
    EXPECT_EQ(opened->password_wrap.wrapped, store.password_wrap.wrapped);
}

TEST(TotpFileWriter, PayloadIsCompactInFieldOrder) {
    EXPECT_EQ(serialize_totp_data({}), R"({"entries":[]})");
    EXPECT_EQ(serialize_totp_data({{"i", "l", "s", "AB", 6, 30}}),
              R"({"entries":[{"id":"i","label":"l","issuer":"s","secret":"AB","digits":6,"period":30}]})");
}

// One valid layout-2 text, altered per case.
std::string v2_text(std::string_view extra_before = "", std::string_view pw_nonce = "\"AAAA\"") {
    std::string s = "{";
    s += extra_before;
    s += R"("version":2,"kdf_mem_kib":65536,"kdf_iterations":3,"kdf_parallelism":1,)";
    s += R"("pw_salt":"AAAA","pw_nonce":)";
    // pw_nonce is raw JSON, quotes included, which lets a case append a second pw_nonce key after
    // the value.
    s += pw_nonce;
    s += R"(,"pw_wrap":"AAAA","rec_salt":"","rec_nonce":"","rec_wrap":"","data_nonce":"AAAA","data_ct":"AAAA"})";
    return s;
}

// White space may follow the object, but other text after it or a byte-order mark before it is
// refused. Unknown keys are ignored, even repeated or nested ones, whereas a repeated known key is
// refused. An array is read by position and needs all 12 values. Empty strings pass, so this
// parser does not check the lengths of salts, nonces or wraps.
TEST(TotpFileReaders, StrictnessOfLayoutTwo) {
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {v2_text(), true},
        {v2_text() + "\n  \t\r\n", true},
        {v2_text() + "x", false},
        {"\xef\xbb\xbf" + v2_text(), false},
        {v2_text(R"("level":"fort","zz":1,"zz":[1,{"a":2}],)"), true},
        {v2_text("", R"("AAAA","pw_nonce":"AAAA")"), false},
        {R"({"version":2,"kdf_mem_kib":1,"kdf_iterations":3,"kdf_parallelism":1,"pw_salt":"","pw_nonce":"",)"
         R"("pw_wrap":"","data_nonce":"","data_ct":""})",
         true},  // rec_* default to empty
        {R"({"version":2,"kdf_mem_kib":1,"kdf_iterations":3,"kdf_parallelism":1,"pw_nonce":"",)"
         R"("pw_wrap":"","data_nonce":"","data_ct":""})",
         false},  // no pw_salt
        {R"({"version":2,"kdf_mem_kib":1,"kdf_iterations":3,"kdf_parallelism":1,"pw_salt":"","pw_nonce":"",)"
         R"("pw_wrap":"","data_nonce":""})",
         false},  // no data_ct
        {R"([2,1,3,1,"","","","","","","",""])", true},
        {R"([2,1,3,1,"","","","","",""])", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_totp_file_v2(c.text).has_value(), c.ok);
    }
}

// The value must fit 32 bits without sign, fraction, exponent or quotes: 4294967295 is the largest
// accepted and 4294967296 fails.
TEST(TotpFileReaders, UnsignedFieldsTakeOnlyPlainIntegers) {
    const struct {
        const char* mem;
        bool ok;
    } cases[] = {{"4294967295", true},  {"0", true},      {"65536.0", false},   {"-1", false},
                 {"4294967296", false}, {"6.5e4", false}, {"\"65536\"", false}, {"null", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mem);
        std::string text = v2_text();
        // 65536 occurs once in the text, as the kdf_mem_kib value, so replacing its five
        // characters alters that field alone.
        text.replace(text.find("65536"), 5, c.mem);
        const auto file = parse_totp_file_v2(text);
        EXPECT_EQ(file.has_value(), c.ok);
        if (file) {
            EXPECT_EQ(std::to_string(file->kdf_mem_kib), c.mem);
        }
    }
}

// Only the version is read: other keys are skipped, and 3 is returned as readily as 1 or 2. A
// missing, quoted or repeated version gives Corrupt.
TEST(TotpFileReaders, VersionProbe) {
    const struct {
        std::string text;
        std::optional<std::uint32_t> version;
    } cases[] = {
        {v2_text(), 2},
        {R"({"salt":"","version":1})", 1},
        {R"({"version":3})", 3},
        {R"([2,1,3,1,"","","","","","","",""])", std::nullopt},  // an array reads as a one-value Peek
        {R"([1])", 1},
        {R"({"version":"2"})", std::nullopt},
        {R"({"version":2,"version":2})", std::nullopt},
        {R"({})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto v = peek_totp_version(c.text);
        ASSERT_EQ(v.ok(), c.version.has_value());
        if (c.version) {
            EXPECT_EQ(*v, *c.version);
        } else {
            EXPECT_EQ(v.error(), TotpError::Corrupt);
        }
    }
}

TEST(TotpFileReaders, LayoutOneAndPayload) {
    const std::string v1 =
        R"({"version":1,"kdf_mem_kib":8,"kdf_iterations":1,"kdf_parallelism":1,"salt":"","nonce":"","ciphertext":""})";
    EXPECT_TRUE(parse_totp_file_v1(v1));
    std::string no_salt = v1;
    // The removed piece is 10 characters with its comma, which leaves valid JSON, so only the
    // missing key can cause the refusal.
    no_salt.replace(no_salt.find(R"("salt":"",)"), 10, "");
    EXPECT_FALSE(parse_totp_file_v1(no_salt));

    // Entries may be objects, with keys in any order and extra ones ignored, or arrays of six
    // values by position. [[]] is the outer object in array form, holding an empty entry list. A
    // missing period is refused in both forms, as is a second JSON value after the first.
    const struct {
        const char* text;
        bool ok;
    } payloads[] = {
        {R"({"entries":[{"period":30,"digits":6,"secret":"AB","issuer":"","label":"l","id":"i","extra":[]}]})",
         true},
        {R"({"entries":[["i","l","","AB",6,30]]})", true},
        {R"([[]])", true},
        {R"({"entries":[{"id":"i","label":"l","issuer":"","secret":"AB","digits":6}]})", false},
        {R"({"entries":[["i","l","","AB",6]]})", false},
        {R"({"entries":{}})", false},
        {R"({"entries":[]} {})", false},
    };
    for (const auto& p : payloads) {
        SCOPED_TRACE(p.text);
        const auto data = parse_totp_data(p.text);
        ASSERT_EQ(data.has_value(), p.ok);
        if (data && !data->entries.empty()) {
            EXPECT_EQ(data->entries[0].id, "i");
            EXPECT_EQ(data->entries[0].period, 30u);
        }
    }
}

class TotpFileOnDisk : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time apart. The folder is
        // cleared but not created, since CreatesMissingFoldersPrivately needs it missing.
        dir_ = std::filesystem::temp_directory_path() /
               ("totp_file_test_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path dir_;
};

TEST_F(TotpFileOnDisk, CreatesMissingFoldersPrivately) {
    const auto path = dir_ / "a" / "b" / "cache.dat";
    ASSERT_TRUE(write_totp_file(path, sample_store()));
    EXPECT_TRUE(parse_totp_file_v2(read(path)));
    using std::filesystem::perms;
    // perms::all covers the nine owner, group and other bits, so the mask leaves out bits such as
    // set-group-id that a folder may inherit.
    EXPECT_EQ(std::filesystem::status(dir_ / "a").permissions() & perms::all, perms::owner_all);
    EXPECT_EQ(std::filesystem::status(path).permissions() & perms::all, perms::owner_read | perms::owner_write);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "a" / "b" / "cache.dat.tmp"));
}

TEST_F(TotpFileOnDisk, FailedWriteKeepsTheOldFile) {
    const auto path = dir_ / "cache.dat";
    ASSERT_TRUE(write_totp_file(path, sample_store()));
    const std::string before = read(path);
    // A folder at the temporary name makes the write fail while the target keeps its bytes.
    std::filesystem::create_directories(dir_ / "cache.dat.tmp");
    EXPECT_EQ(write_totp_file(path, sample_store()).error(), TotpError::Io);
    EXPECT_EQ(read(path), before);
    std::filesystem::remove(dir_ / "cache.dat.tmp");
    EXPECT_TRUE(write_totp_file(path, sample_store()));
    // sample_store draws new random bytes on each call, so a write that took effect shows as
    // different content.
    EXPECT_NE(read(path), before);
}

TEST_F(TotpFileOnDisk, IfAbsentNeverReplaces) {
    const auto path = dir_ / "cache.dat";
    std::filesystem::create_directories(dir_);
    std::ofstream(path) << "someone else's";
    EXPECT_EQ(write_totp_file(path, sample_store(), Publish::IfAbsent).error(), TotpError::AlreadyExists);
    EXPECT_EQ(read(path), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "cache.dat.tmp"));
}

}  // namespace
}  // namespace orv::totp
