/*
 * Writes small vaults into a temporary folder and checks the file's exact bytes, what each reading
 * stage accepts, and what a failed write leaves behind. A text passes through up to three stages:
 * peek_vault_version finds the version, parse_vault_file_v2 splits the layout into fields still in
 * Base64, and open_vault_data decodes those and decrypts the payload with the data key. Most tests
 * start from the file the fixture has just written and alter one member of its JSON, so a failure
 * can be pinned to one stage and one field. The quick looks at level and recovery are tested
 * apart, as they need no key and report no errors.
 */
#include "vault/vault_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "common/json.hpp"
#include "crypto/aead.hpp"
#include "temp_dir.hpp"
#include "vault_fixture.hpp"

namespace orv::vault {
namespace {

using test::b64;
using test::make_entry;
using test::make_vault;
using test::slurp;
using test::TempDir;
namespace fs = std::filesystem;

// A valid layout-2 text with one member replaced, dropped or added.
struct Members {
    // Keys with their values as raw JSON text, in file order. A list instead of a map lets a key
    // occur twice and a value have the wrong type, both of which the strictness cases need.
    std::vector<std::pair<std::string, std::string>> list;

    static Members of(const std::string& text) {
        Members m;
        auto value = json::parse(text);
        for (const auto& [key, v] : value->members) {
            // Handles strings and unsigned integers, the two kinds of value the written layout
            // contains. A string is quoted again because the parser has already removed its
            // escapes.
            m.list.emplace_back(key, v.is_string() ? json::quoted(v.text) : std::to_string(v.uint_value));
        }
        return m;
    }
    // Replaces the value wherever the key occurs and does nothing when it is absent, so a misspelt
    // key would leave the text as it was.
    Members& set(const std::string& key, const std::string& json) {
        for (auto& [k, v] : list)
            if (k == key) v = json;
        return *this;
    }
    Members& drop(const std::string& key) {
        std::erase_if(list, [&](const auto& kv) { return kv.first == key; });
        return *this;
    }
    // Appends without looking for the key, which is how the cases get a repeated member.
    Members& add(const std::string& key, const std::string& json) {
        list.emplace_back(key, json);
        return *this;
    }
    std::string text() const { return json::pretty_object(list); }
};

class VaultFile : public ::testing::Test {
protected:
    // Each test gets its own folder and vault. A failed ASSERT here also keeps the test body from
    // running, so text_ can be taken as a complete file.
    void SetUp() override {
        vault_ = make_vault("pw");
        ASSERT_TRUE(write_vault_file(path(), vault_));
        text_ = slurp(path());
    }
    fs::path path() const { return dir_ / "notes.dat"; }

    TempDir dir_;
    OpenVault vault_;
    std::string text_;
};

// The nonce and ciphertext are copied from the file itself because each write seals under a fresh
// nonce. All the rest, including spacing and member order, is fixed.
TEST_F(VaultFile, EmptyVaultLayoutByteForByte) {
    auto file = parse_vault_file_v2(text_);
    ASSERT_TRUE(file);
    // Rebuild the expected text from the vault's own wraps and the fresh payload.
    const std::string expected =
        "{\n"
        "  \"version\": 2,\n"
        "  \"level\": \"normal\",\n"
        "  \"kdf_mem_kib\": 8,\n"
        "  \"kdf_iterations\": 1,\n"
        "  \"kdf_parallelism\": 1,\n"
        "  \"pw_salt\": \"" +
        b64(vault_.password_wrap.salt) +
        "\",\n"
        "  \"pw_nonce\": \"" +
        b64(vault_.password_wrap.nonce) +
        "\",\n"
        "  \"pw_wrap\": \"" +
        b64(vault_.password_wrap.wrapped) +
        "\",\n"
        "  \"rec_salt\": \"\",\n"
        "  \"rec_nonce\": \"\",\n"
        "  \"rec_wrap\": \"\",\n"
        "  \"data_nonce\": \"" +
        file->data_nonce +
        "\",\n"
        "  \"data_ct\": \"" +
        file->data_ct +
        "\"\n"
        "}";
    EXPECT_EQ(text_, expected);
    // Base64 turns every 3 bytes into 4 characters: 16 bytes of salt give 24, a 24-byte nonce
    // gives 32, and the wrapped 32-byte key with its 16-byte tag gives 64. The empty payload is 42
    // bytes, 58 with the tag, which pads out to 80.
    EXPECT_EQ(file->pw_salt.size(), 24u);
    EXPECT_EQ(file->pw_nonce.size(), 32u);
    EXPECT_EQ(file->pw_wrap.size(), 64u);
    EXPECT_EQ(file->data_nonce.size(), 32u);
    EXPECT_EQ(file->data_ct.size(), 80u);

    std::string plain;
    write_vault_data(plain, vault_);
    EXPECT_EQ(plain, R"({"entries":[],"groups":[],"fav_groups":[]})");
    // The file may be read and written by its owner only.
    EXPECT_EQ(test::mode_of(path()), 0600u);
}

// The vault is written twice without a change, yet nonce and ciphertext must differ, since a nonce
// must not be used again under the same key. The password wrap stays as it is, so saving does not
// need the password.
TEST_F(VaultFile, RewriteChangesOnlyThePayloadFields) {
    ASSERT_TRUE(write_vault_file(path(), vault_));
    auto a = parse_vault_file_v2(text_);
    auto b = parse_vault_file_v2(slurp(path()));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->data_nonce, b->data_nonce);
    EXPECT_NE(a->data_ct, b->data_ct);
    EXPECT_EQ(a->pw_salt, b->pw_salt);
    EXPECT_EQ(a->pw_nonce, b->pw_nonce);
    EXPECT_EQ(a->pw_wrap, b->pw_wrap);
}

TEST_F(VaultFile, ContentsRoundTrip) {
    vault_.level = "Parano";
    vault_.entries = {make_entry("id1", "Mail \"box\"", "s3cr\xc3\xa9t"), make_entry("id2", "Bank\n", "")};
    vault_.entries[1].fields = {{"PIN", "1234", true}};
    vault_.groups = {"Work", "Home"};
    vault_.fav_groups = {"Home"};
    // The sizes are arbitrary and would not work as a real wrap. They show that opening the vault
    // merely decodes the recovery fields and does not try to use them.
    vault_.recovery_wrap = KeyWrap{{1, 2, 3, 4, 5, 6, 7, 8}, {9}, {10, 11}};
    ASSERT_TRUE(write_vault_file(path(), vault_));

    auto file = parse_vault_file_v2(slurp(path()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->level, "Parano");
    // The key is passed as a copy, so vault_ still has its own for the comparison at the end.
    auto open = open_vault_data(*file, SecretBytes(vault_.data_key));
    ASSERT_TRUE(open);
    ASSERT_EQ(open->entries.size(), 2u);
    EXPECT_EQ(open->entries[0].name, "Mail \"box\"");
    EXPECT_EQ(open->entries[0].password, "s3cr\xc3\xa9t");
    EXPECT_EQ(open->entries[1].fields.at(0).value, "1234");
    EXPECT_EQ(open->groups, vault_.groups);
    EXPECT_EQ(open->fav_groups, vault_.fav_groups);
    ASSERT_TRUE(open->recovery_wrap);
    EXPECT_EQ(open->recovery_wrap->salt, vault_.recovery_wrap->salt);
    EXPECT_EQ(open->kdf, vault_.kdf);
    EXPECT_EQ(open->data_key, vault_.data_key);
}

TEST_F(VaultFile, ReaderStrictness) {
    // Every row starts from a copy of this, so edits do not add up from one row to the next.
    const Members base = Members::of(text_);
    // A missing level falls back to a default while a null one is refused, and an unknown key may
    // repeat while a known one may not. The memory size takes 4294967295, the largest 32-bit
    // value, and refuses 4294967296.
    const struct {
        const char* name;
        std::string text;
        bool reads;
    } cases[] = {
        {"as written", text_, true},
        {"no level", Members(base).drop("level").text(), true},
        {"no rec keys", Members(base).drop("rec_salt").drop("rec_nonce").drop("rec_wrap").text(), true},
        {"no pw_salt", Members(base).drop("pw_salt").text(), false},
        {"no data_ct", Members(base).drop("data_ct").text(), false},
        {"extra key twice", Members(base).add("x", "1").add("x", "[2]").text(), true},
        {"pw_nonce twice", Members(base).add("pw_nonce", "\"AAAA\"").text(), false},
        {"trailing space", text_ + "\n  \r\t", true},
        {"trailing char", text_ + "x", false},
        {"bom", "\xEF\xBB\xBF" + text_, false},
        {"mem as float", Members(base).set("kdf_mem_kib", "65536.0").text(), false},
        {"mem negative", Members(base).set("kdf_mem_kib", "-1").text(), false},
        {"mem too big", Members(base).set("kdf_mem_kib", "4294967296").text(), false},
        {"mem u32 max", Members(base).set("kdf_mem_kib", "4294967295").text(), true},
        {"level null", Members(base).set("level", "null").text(), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_vault_file_v2(c.text).has_value(), c.reads) << c.name;
    // The row without a level has to read for this to be dereferenced; the default it yields is
    // "normal".
    EXPECT_EQ(parse_vault_file_v2(Members(base).drop("level").text())->level, "normal");
    EXPECT_TRUE(parse_vault_file_v2(Members(base).drop("rec_wrap").text())->rec_wrap.empty());
}

// An array counts as a version only when it has exactly one element, so [1] gives 1 and [2, 3]
// gives nothing. Members other than version are passed over, but a repeated version is refused
// even when both values agree.
TEST(VaultPeek, FindsTheVersion) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> version;
    } cases[] = {
        {R"({"version": 2})", 2},
        {R"({"a": 1, "version": 7, "b": {}})", 7},
        {"[1]", 1},
        {R"({"version": "2"})", std::nullopt},
        {R"({"version": 2, "version": 2})", std::nullopt},
        {"[2, 3]", std::nullopt},
        {R"({})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) {
        auto v = peek_vault_version(c.text);
        EXPECT_EQ(v ? std::optional(v.value()) : std::nullopt, c.version) << c.text;
        if (!v) {
            EXPECT_EQ(v.error(), VaultError::Corrupt);
        }
    }
    // The probe passes, the layout does not.
    EXPECT_FALSE(parse_vault_file_v2(R"({"version": 2})"));
}

TEST_F(VaultFile, ArrayFormFailsTheProbe) {
    std::string array = "[";
    auto value = json::parse(text_);
    // The values are listed in the order the writer puts them, because without keys the layout can
    // only tell them apart by position.
    for (std::size_t i = 0; i < value->members.size(); ++i) {
        if (i) array += ",";
        const auto& v = value->members[i].second;
        array += v.is_string() ? json::quoted(v.text) : std::to_string(v.uint_value);
    }
    array += "]";
    EXPECT_TRUE(parse_vault_file_v2(array));  // the layout itself reads it
    EXPECT_FALSE(peek_vault_version(array));
}

TEST_F(VaultFile, OpenVaultDataFailures) {
    const Members base = Members::of(text_);
    // The altered text must still parse, so that the error under test comes from opening it. A
    // function that returns a value cannot use ASSERT_TRUE, hence the EXPECT.
    auto open_with = [&](const Members& m) {
        auto file = parse_vault_file_v2(m.text());
        EXPECT_TRUE(file);
        return open_vault_data(*file, SecretBytes(vault_.data_key));
    };
    // Text that is not valid Base64 is Corrupt. Bytes that decode but do not decrypt are
    // WrongPassword, and that includes a nonce of 12 bytes and a ciphertext of the right length,
    // 58 bytes, filled with zeros.
    const struct {
        const char* name;
        Members file;
        VaultError error;
    } cases[] = {
        {"12-byte nonce", Members(base).set("data_nonce", json::quoted(b64(std::vector<std::uint8_t>(12)))),
         VaultError::WrongPassword},
        {"ct not base64", Members(base).set("data_ct", "\"@@@@\""), VaultError::Corrupt},
        {"ct missing padding", Members(base).set("data_ct", "\"AA\""), VaultError::Corrupt},
        {"pw_wrap not base64", Members(base).set("pw_wrap", "\"A===\""), VaultError::Corrupt},
        {"rec_wrap not base64", Members(base).set("rec_wrap", "\"A\""), VaultError::Corrupt},
        {"ct altered", Members(base).set("data_ct", json::quoted(b64(std::vector<std::uint8_t>(58)))),
         VaultError::WrongPassword},
    };
    for (const auto& c : cases) {
        auto open = open_with(c.file);
        ASSERT_FALSE(open) << c.name;
        EXPECT_EQ(open.error(), c.error) << c.name;
    }
    // Recovery fields without a rec_wrap are ignored.
    auto open = open_with(Members(base).set("rec_salt", "\"AAAA\"").set("rec_nonce", "\"!!\""));
    // The nonce "!!" is not Base64, so this only opens because an empty rec_wrap keeps the other
    // recovery fields from being decoded.
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->recovery_wrap);
}

TEST_F(VaultFile, PayloadDefaults) {
    // Seals a payload of the test's choosing under the vault's real key, so decryption succeeds
    // and the payload's own rules decide the outcome.
    auto sealed_file = [&](std::string_view payload) {
        auto sealed =
            encrypt_blob(vault_.data_key, {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()});
        // set returns a reference into a temporary, but the lambda's deduced return type is a
        // plain Members, so the caller gets a copy.
        return Members::of(text_)
            .set("data_nonce", json::quoted(b64(sealed->nonce)))
            .set("data_ct", json::quoted(b64(sealed->ciphertext)));
    };
    auto file = parse_vault_file_v2(sealed_file(R"({"entries":[]})").text());
    auto open = open_vault_data(*file, SecretBytes(vault_.data_key));
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->groups.empty() && open->fav_groups.empty());

    file = parse_vault_file_v2(sealed_file(R"({"groups":[]})").text());
    auto missing = open_vault_data(*file, SecretBytes(vault_.data_key));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), VaultError::Corrupt);

    // In array form the three lists are told apart by position, and a fourth element is refused.
    EXPECT_TRUE(parse_vault_data(R"([[],["a"],["a"]])"));
    EXPECT_FALSE(parse_vault_data(R"([[],[],[],[]])"));
}

// These looks are more lenient than the layout reader: a missing or unreadable file counts as
// "normal" without recovery, a level of the wrong type does not hide a rec_wrap beside it, and the
// last of two levels wins. An empty level is handed back as it stands.
TEST(VaultFileLooks, LevelAndRecoveryWithoutUnlocking) {
    TempDir dir;
    const struct {
        const char* name;
        std::optional<std::string> text;
        std::string level;
        bool recovery;
    } cases[] = {
        {"missing", std::nullopt, "normal", false},
        {"not json", "{", "normal", false},
        {"fort v1", R"({"version":1,"level":"fort"})", "fort", false},
        {"level number", R"({"level":5,"rec_wrap":"x"})", "normal", true},
        {"empty level", R"({"level":"","rec_wrap":""})", "", false},
        {"last wins", R"({"level":"fort","level":"parano"})", "parano", false},
        {"array", R"(["fort"])", "normal", false},
    };
    for (const auto& c : cases) {
        const fs::path p = dir / c.name;
        // The stream is a temporary, closed at the end of this statement, so the text is on file
        // before it is read back. The row without a text creates no file at all.
        if (c.text) std::ofstream(p) << *c.text;
        EXPECT_EQ(read_vault_file_level(p), c.level) << c.name;
        EXPECT_EQ(vault_file_has_recovery(p), c.recovery) << c.name;
    }
}

TEST_F(VaultFile, FailedWriteKeepsTheFileAndCreatesFolders) {
    // A folder in the place of the temporary file makes the write fail before anything can be
    // published.
    fs::create_directory(dir_ / "notes.dat.tmp");
    // The contents now differ from those on disk, and the old bytes must still be found
    // afterwards.
    vault_.groups = {"changed"};
    auto written = write_vault_file(path(), vault_);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), VaultError::Io);
    EXPECT_EQ(slurp(path()), text_);

    // Neither x nor y exists yet, so the write has to create both. The second write then finds the
    // file in place, and IfAbsent must refuse to replace it.
    const fs::path deep = dir_ / "x" / "y" / "notes.dat";
    ASSERT_TRUE(write_vault_file(deep, vault_));
    auto again = write_vault_file(deep, vault_, Publish::IfAbsent);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), VaultError::AlreadyExists);
}

}  // namespace
}  // namespace orv::vault
