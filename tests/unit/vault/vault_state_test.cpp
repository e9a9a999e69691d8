/*
 * Exercises the vault state and the backup check against real files in a temporary directory. The
 * fixture writes a vault with a tiny key-derivation cost and unlocks it, so the tests start from
 * an open state and a known file. One test creates a vault through the state and parses what
 * reached the disk. Another mutates the bytes of a good file to probe the backup check, then
 * restores over the open vault, first with writes failing and then with them working.
 */
#include "vault/vault_state.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include "common/secret_lock.hpp"
#include "crypto/aead.hpp"
#include "crypto/recovery.hpp"
#include "key_memory.hpp"
#include "temp_dir.hpp"
#include "vault/vault_backup.hpp"
#include "vault/vault_file.hpp"
#include "vault_fixture.hpp"

namespace orv::vault {
namespace {

using test::b64;
using test::make_entry;
using test::make_vault;
using test::slurp;
using test::TempDir;
namespace fs = std::filesystem;

class State : public ::testing::Test {
protected:
    fs::path path() const { return dir_ / "data" / "notes.dat"; }
    // The lambda holds its own copy of the path, so the locator does not depend on the fixture.
    VaultLocator where() const {
        return [p = path()] { return std::optional(p); };
    }
    // A cheap-cost vault on disk, opened in the state.
    void open_cheap(std::string_view password = "pw") {
        OpenVault v = make_vault(password);
        v.entries = {make_entry("a", "Mail", "x")};
        ASSERT_TRUE(write_vault_file(path(), v));
        ASSERT_TRUE(state_.unlock(where(), password));
    }
    // A directory sitting on the temporary name makes the vault write fail with an Io error. The
    // data directory must already exist, because create_directory makes only the last level; call
    // open_cheap first.
    void block_writes() { fs::create_directory(dir_ / "data" / "notes.dat.tmp"); }
    void unblock_writes() { fs::remove(dir_ / "data" / "notes.dat.tmp"); }

    // Declared before state_, so the directory outlives the state during teardown.
    TempDir dir_;
    VaultState state_;
};

TEST_F(State, CreateStoresAnyLevelTextWithNormalCost) {
    ASSERT_TRUE(state_.create(where(), "pw", "Parano", false));
    EXPECT_FALSE(state_.has_recovery());
    auto file = parse_vault_file_v2(slurp(path()));
    EXPECT_EQ(file->level, "Parano");
    // The cost is in KiB: 65536 is 64 MiB.
    EXPECT_EQ(file->kdf_mem_kib, 65536u);
    EXPECT_EQ(file->rec_wrap, "");
}

// A version-1 file as an earlier release wrote it: the payload encrypted
// directly under the password's key, here with an 8-byte salt and 2 lanes.
std::string v1_file(std::string_view password, std::string_view payload) {
    const std::vector<std::uint8_t> salt = {1, 2, 3, 4, 5, 6, 7, 8};
    const KdfParams kdf{64, 2, 2};
    auto key = derive_key(password, salt, kdf);
    auto sealed =
        encrypt_blob(key.value(), {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()});
    return R"({"version": 1, "level": "fort", "kdf_mem_kib": 64, "kdf_iterations": 2, "kdf_parallelism": 2, )"
           R"("salt": ")" +
           b64(salt) + R"(", "nonce": ")" + b64(sealed->nonce) + R"(", "ciphertext": ")" +
           b64(sealed->ciphertext) + R"("})";
}

TEST_F(State, RestoreChecksTheWholeBackupFirst) {
    open_cheap("pw");
    const std::string good = slurp(path());
    const std::string v1 = v1_file("pw", R"({"entries":[]})");
    // The same file with one cost number replaced.
    const auto with_cost = [](std::string s, const std::string& key, const char* value) {
        // The 4 covers two quotes, the colon and the space: for kdf_iterations the value starts 14
        // + 4 = 18 characters after the match. The value ends at the next comma, so the key must
        // not be the last field.
        const std::size_t at = s.find("\"" + key + "\": ") + key.size() + 4;
        s.replace(at, s.find(',', at) - at, value);
        return s;
    };
    // Cost limits are checked from both sides: 524288 KiB with 5 passes must stay valid, while
    // zero passes or 17 lanes must not.
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"v2", good, true},
        {"v1", v1, true},
        {"v3", R"({"version": 3})", false},
        {"probe only", R"({"version": 2})", false},
        {"not json", "hello", false},
        {"bad base64",
         good.substr(0, good.find("\"data_ct\": \"") + 12) + "!" + good.substr(good.find("\"data_ct\": \"") + 12),
         false},
        {"v2 endless passes", with_cost(good, "kdf_iterations", "4294967295"), false},
        {"v2 many lanes", with_cost(good, "kdf_parallelism", "524288"), false},
        {"v2 absurd memory", with_cost(good, "kdf_mem_kib", "4294967295"), false},
        {"v2 zero passes", with_cost(good, "kdf_iterations", "0"), false},
        {"v2 costliest level", with_cost(with_cost(good, "kdf_mem_kib", "524288"), "kdf_iterations", "5"), true},
        {"v1 endless passes", with_cost(v1, "kdf_iterations", "4294967295"), false},
        {"v1 many lanes", with_cost(v1, "kdf_parallelism", "17"), false},
        {"bad rec_salt",
         [&] {
             std::string s = good;
             // The vault has no recovery, so the salt is empty and the 14 characters match. One
             // base64 character carries 6 bits, too few for a byte.
             s.replace(s.find("\"rec_salt\": \"\""), 14, "\"rec_salt\": \"A\"");
             return s;
         }(),
         false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_backup(c.bytes), c.valid) << c.name;

    block_writes();
    // A failed restore must leave both the open state and the old file's bytes untouched.
    EXPECT_EQ(restore_vault_file(state_, where(), v1).error(), VaultError::Io);
    EXPECT_TRUE(state_.is_unlocked());
    EXPECT_EQ(slurp(path()), good);
    unblock_writes();
    ASSERT_TRUE(restore_vault_file(state_, where(), v1));
    // Success locks the state, since the open vault belonged to the file just replaced.
    EXPECT_FALSE(state_.is_unlocked());
    EXPECT_EQ(slurp(path()), v1);
}

TEST(VaultError, FromUnwrapFailures) {
    EXPECT_EQ(vault_error_from(UnwrapError::Decrypt), VaultError::WrongPassword);
    EXPECT_EQ(vault_error_from(UnwrapError::Kdf), VaultError::Crypto);
    EXPECT_EQ(vault_error_from(UnwrapError::BadKeyLength), VaultError::Corrupt);
}

}  // namespace
}  // namespace orv::vault
