#include "vault/vault_state.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <stdexcept>

#include "crypto/aead.hpp"
#include "crypto/recovery.hpp"
#include "vault/vault_backup.hpp"
#include "vault/vault_file.hpp"
#include "temp_dir.hpp"
#include "vault_fixture.hpp"
#include "../common/key_memory.hpp"
#include "common/secret_lock.hpp"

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
    void block_writes() { fs::create_directory(dir_ / "data" / "notes.dat.tmp"); }
    void unblock_writes() { fs::remove(dir_ / "data" / "notes.dat.tmp"); }

    TempDir dir_;
    VaultState state_;
};

const VaultLocator nowhere = [] { return std::optional<fs::path>(); };

TEST_F(State, CreateUnlockLockAtNormal) {
    auto code = state_.create(where(), "master pw", "normal", true);
    ASSERT_TRUE(code);
    ASSERT_TRUE(code.value());
    EXPECT_EQ(code.value()->size(), 39u);
    EXPECT_TRUE(state_.is_unlocked());
    EXPECT_TRUE(state_.has_recovery());
    EXPECT_EQ(state_.level(), "normal");

    auto file = parse_vault_file_v2(slurp(path()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->version, 2u);
    EXPECT_EQ(file->kdf_mem_kib, 65536u);
    EXPECT_EQ(file->kdf_iterations, 3u);
    EXPECT_EQ(file->kdf_parallelism, 1u);

    state_.lock();
    EXPECT_FALSE(state_.is_unlocked());
    EXPECT_FALSE(state_.level());
    state_.lock();  // locking a locked vault does nothing

    auto wrong = state_.unlock(where(), "master PW");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), VaultError::WrongPassword);
    ASSERT_TRUE(state_.unlock(where(), "master pw"));
    state_.lock();
    // Lower case and spaces instead of dashes normalise to the same code.
    std::string typed = *code.value();
    for (char& c : typed) c = c == '-' ? ' ' : static_cast<char>(std::tolower(c));
    ASSERT_TRUE(state_.unlock_with_recovery(where(), typed));
    EXPECT_TRUE(state_.has_recovery());
}

// Each way of opening leaves the data key on a locked page; locking the
// vault wipes the key before its block is freed and unlocks the page.
TEST_F(State, TheDataKeyIsLockedWhileOpenThenWipedAndUnlocked) {
    auto code = state_.create(where(), "master pw", "normal", true);
    ASSERT_TRUE(code && code.value());
    const std::string recovery = *code.value();
    const std::function<bool()> openings[] = {
        [] { return true; },  // the vault create left open
        [&] { return bool(state_.unlock(where(), "master pw")); },
        [&] { return bool(state_.unlock_with_recovery(where(), recovery)); },
    };
    for (std::size_t i = 0; i < std::size(openings); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(openings[i]());
        const std::uint8_t* key = nullptr;
        bool locked = false;
        ASSERT_TRUE(state_.inspect([&](const OpenVault& v) {
            key = v.data_key.data();
            locked = v.data_key.memory_locked();
        }));
        EXPECT_TRUE(locked);
        EXPECT_TRUE(test::page_locked(key));
        EXPECT_GE(locked_key_pages(), 1u);

        test::watch_free(key, data_key_size);
        state_.lock();
        auto freed = test::freed_bytes();
        ASSERT_TRUE(freed);
        EXPECT_EQ(*freed, std::vector<std::uint8_t>(data_key_size, 0));
        EXPECT_EQ(locked_key_pages(), 0u);
        EXPECT_FALSE(test::page_locked(key));
    }
}

TEST_F(State, CreateStoresAnyLevelTextWithNormalCost) {
    ASSERT_TRUE(state_.create(where(), "pw", "Parano", false));
    EXPECT_FALSE(state_.has_recovery());
    auto file = parse_vault_file_v2(slurp(path()));
    EXPECT_EQ(file->level, "Parano");
    EXPECT_EQ(file->kdf_mem_kib, 65536u);
    EXPECT_EQ(file->rec_wrap, "");
}

TEST_F(State, CreateNeverReplacesAnything) {
    const std::string_view no_derivation = "";  // each case fails before any key work
    fs::create_directories(path());  // a folder at the location
    auto exists = state_.create(where(), no_derivation, "normal", false);
    ASSERT_FALSE(exists);
    EXPECT_EQ(exists.error(), VaultError::AlreadyExists);

    std::ofstream(dir_ / "plain") << "x";
    const fs::path under_file = dir_ / "plain" / "notes.dat";  // ENOTDIR: not "absent"
    auto io = state_.create([&] { return std::optional(under_file); }, no_derivation, "normal", false);
    ASSERT_FALSE(io);
    EXPECT_EQ(io.error(), VaultError::Io);

    auto unresolved = state_.create(nowhere, no_derivation, "normal", false);
    ASSERT_FALSE(unresolved);
    EXPECT_EQ(unresolved.error(), VaultError::Io);
    EXPECT_FALSE(state_.is_unlocked());
}

TEST_F(State, UnlockFailuresInOrder) {
    auto fails_with = [&](const VaultLocator& w, VaultError e) {
        auto r = state_.unlock(w, "pw");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), e);
        auto rec = state_.unlock_with_recovery(w, "AAAA");
        ASSERT_FALSE(rec);
    };
    fails_with(nowhere, VaultError::Io);
    fails_with(where(), VaultError::NotFound);
    fs::create_directories(path());  // metadata readable, contents not
    fails_with(where(), VaultError::Io);
    fs::remove(path());

    const struct {
        const char* text;
        VaultError unlock;
        VaultError recovery;
    } cases[] = {
        {"garbage", VaultError::Corrupt, VaultError::Corrupt},
        {R"({"version": 3})", VaultError::Corrupt, VaultError::NoRecovery},
        {R"({"version": 2})", VaultError::Corrupt, VaultError::Corrupt},
        {R"({"version": 1})", VaultError::Corrupt, VaultError::NoRecovery},
    };
    for (const auto& c : cases) {
        std::ofstream(path()) << c.text;
        auto r = state_.unlock(where(), "pw");
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.unlock) << c.text;
        auto rec = state_.unlock_with_recovery(where(), "AAAA");
        ASSERT_FALSE(rec) << c.text;
        EXPECT_EQ(rec.error(), c.recovery) << c.text;
    }

    // A vault without recovery, and stored costs that are refused or absurd.
    OpenVault v = make_vault("pw");
    ASSERT_TRUE(write_vault_file(path(), v));
    EXPECT_EQ(state_.unlock_with_recovery(where(), "AAAA").error(), VaultError::NoRecovery);
    v.kdf = {4294967295u, 1, 1};  // would ask for 4 TiB
    ASSERT_TRUE(write_vault_file(path(), v));
    EXPECT_EQ(state_.unlock(where(), "pw").error(), VaultError::Crypto);
    v.kdf = {8, 0, 1};
    ASSERT_TRUE(write_vault_file(path(), v));
    EXPECT_EQ(state_.unlock(where(), "pw").error(), VaultError::Crypto);
    EXPECT_FALSE(state_.is_unlocked());
}

// A version-1 file as an earlier release wrote it: the payload encrypted
// directly under the password's key, here with an 8-byte salt and 2 lanes.
std::string v1_file(std::string_view password, std::string_view payload) {
    const std::vector<std::uint8_t> salt = {1, 2, 3, 4, 5, 6, 7, 8};
    const KdfParams kdf{64, 2, 2};
    auto key = derive_key(password, salt, kdf);
    auto sealed = encrypt_blob(key.value(), {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()});
    return R"({"version": 1, "level": "fort", "kdf_mem_kib": 64, "kdf_iterations": 2, "kdf_parallelism": 2, )"
           R"("salt": ")" + b64(salt) + R"(", "nonce": ")" + b64(sealed->nonce) + R"(", "ciphertext": ")" +
           b64(sealed->ciphertext) + R"("})";
}

TEST_F(State, VersionOneIsMigratedWithItsOwnCosts) {
    fs::create_directories(path().parent_path());
    const std::string old = v1_file("pw", R"({"entries":[],"groups":["G"]})");
    std::ofstream(path()) << old;

    auto wrong = state_.unlock(where(), "nope");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), VaultError::WrongPassword);
    EXPECT_EQ(slurp(path()), old);

    block_writes();
    auto blocked = state_.unlock(where(), "pw");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), VaultError::Io);
    EXPECT_EQ(slurp(path()), old);
    EXPECT_FALSE(state_.is_unlocked());
    unblock_writes();

    ASSERT_TRUE(state_.unlock(where(), "pw"));
    EXPECT_EQ(state_.level(), "fort");
    EXPECT_FALSE(state_.has_recovery());
    auto file = parse_vault_file_v2(slurp(path()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->version, 2u);
    EXPECT_EQ(file->level, "fort");
    EXPECT_EQ(KdfParams({file->kdf_mem_kib, file->kdf_iterations, file->kdf_parallelism}), KdfParams({64, 2, 2}));
    EXPECT_EQ(file->rec_wrap, "");

    // Later password changes keep the version-1 lanes.
    ASSERT_TRUE(state_.change_password(where(), "pw", "pw2"));
    file = parse_vault_file_v2(slurp(path()));
    EXPECT_EQ(file->kdf_parallelism, 2u);
    state_.lock();
    ASSERT_TRUE(state_.unlock(where(), "pw2"));
    std::vector<std::string> groups;
    ASSERT_TRUE(state_.inspect([&](const OpenVault& v) { groups = v.groups; }));
    EXPECT_EQ(groups, std::vector<std::string>{"G"});
}

TEST_F(State, EveryChangeNeedsAnOpenVault) {
    const VaultError locked = VaultError::Locked;
    EXPECT_EQ(state_.change_level(where(), "pw", "fort").error(), locked);
    EXPECT_EQ(state_.change_password(where(), "pw", "x").error(), locked);
    EXPECT_EQ(state_.reset_password(where(), "x").error(), locked);
    EXPECT_EQ(state_.setup_recovery(where()).error(), locked);
    EXPECT_EQ(state_.remove_recovery(where()).error(), locked);
    EXPECT_EQ(state_.inspect([](const OpenVault&) {}).error(), locked);
    // The location comes first.
    EXPECT_EQ(state_.remove_recovery(nowhere).error(), VaultError::Io);
    EXPECT_FALSE(fs::exists(path()));
}

TEST_F(State, CredentialChanges) {
    open_cheap("pw");
    auto wrong = state_.change_level(where(), "bad", "normal");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), VaultError::WrongPassword);
    EXPECT_EQ(state_.change_password(where(), "bad", "x").error(), VaultError::WrongPassword);

    const auto before = parse_vault_file_v2(slurp(path()));
    ASSERT_TRUE(state_.change_level(where(), "pw", "normal"));
    auto after = parse_vault_file_v2(slurp(path()));
    EXPECT_EQ(after->kdf_mem_kib, 65536u);
    EXPECT_EQ(after->kdf_iterations, 3u);
    EXPECT_NE(after->pw_salt, before->pw_salt);
    EXPECT_NE(after->pw_nonce, before->pw_nonce);

    ASSERT_TRUE(state_.reset_password(where(), "fresh"));
    auto code1 = state_.setup_recovery(where());
    auto code2 = state_.setup_recovery(where());
    ASSERT_TRUE(code1 && code2);
    state_.lock();
    EXPECT_EQ(state_.unlock_with_recovery(where(), code1.value()).error(), VaultError::WrongPassword);
    ASSERT_TRUE(state_.unlock_with_recovery(where(), code2.value()));
    // A recovery unlock leaves the password wrap as it was.
    ASSERT_TRUE(state_.remove_recovery(where()));
    ASSERT_TRUE(state_.remove_recovery(where()));  // also without one
    EXPECT_FALSE(state_.has_recovery());
    EXPECT_EQ(parse_vault_file_v2(slurp(path()))->rec_wrap, "");
    state_.lock();
    ASSERT_TRUE(state_.unlock(where(), "fresh"));
}

TEST_F(State, FailedWritesLeaveMemoryAndFileAsTheyWere) {
    open_cheap("pw");
    ASSERT_TRUE(state_.setup_recovery(where()));
    const std::string file_before = slurp(path());
    block_writes();

    using Op = std::function<VaultError()>;
    const std::pair<const char*, Op> ops[] = {
        {"change_level", [&] { return state_.change_level(where(), "pw", "normal").error(); }},
        {"change_password", [&] { return state_.change_password(where(), "pw", "other").error(); }},
        {"reset_password", [&] { return state_.reset_password(where(), "other").error(); }},
        {"setup_recovery", [&] { return state_.setup_recovery(where()).error(); }},
        {"remove_recovery", [&] { return state_.remove_recovery(where()).error(); }},
    };
    for (const auto& [name, op] : ops) {
        EXPECT_EQ(op(), VaultError::Io) << name;
        EXPECT_EQ(slurp(path()), file_before) << name;
        EXPECT_TRUE(state_.has_recovery()) << name;
        EXPECT_EQ(state_.level(), "normal") << name;
    }
    std::optional<KdfParams> kdf;
    ASSERT_TRUE(state_.inspect([&](const OpenVault& v) { kdf = v.kdf; }));
    EXPECT_EQ(*kdf, test::cheap_kdf);
    // The old password still proves itself against memory.
    EXPECT_EQ(state_.change_password(where(), "other", "x").error(), VaultError::WrongPassword);

    // The general helper undoes a content change the same way.
    auto added = state_.modify(where(), [](OpenVault& v) -> Result<Undo, VaultError> {
        v.entries.push_back(make_entry("b", "New", "y"));
        return Undo([](OpenVault& u) { u.entries.pop_back(); });
    });
    EXPECT_EQ(added.error(), VaultError::Io);
    std::size_t count = 0;
    ASSERT_TRUE(state_.inspect([&](const OpenVault& v) { count = v.entries.size(); }));
    EXPECT_EQ(count, 1u);
}

TEST_F(State, AChangeThatAltersNothingWritesNothing) {
    open_cheap("pw");
    const std::string file_before = slurp(path());
    // A write now would fail, so success shows that none was tried.
    block_writes();
    auto unchanged = state_.modify(where(), [](OpenVault&) -> Result<Undo, VaultError> { return nothing_changed(); });
    EXPECT_TRUE(unchanged.ok());
    EXPECT_EQ(slurp(path()), file_before);
    // Errors of the change still come first.
    auto declined = state_.modify(where(), [](OpenVault&) -> Result<Undo, VaultError> {
        return Err{VaultError::EntryNotFound};
    });
    EXPECT_EQ(declined.error(), VaultError::EntryNotFound);
}

TEST_F(State, AThrowingOperationPoisonsTheLock) {
    open_cheap("pw");
    auto recovery = state_.setup_recovery(where());
    ASSERT_TRUE(recovery);
    EXPECT_THROW((void)state_.modify(where(), [](OpenVault&) -> Result<Undo, VaultError> {
        throw std::runtime_error("unexpected");
    }), std::runtime_error);

    EXPECT_FALSE(state_.is_unlocked());
    EXPECT_FALSE(state_.has_recovery());
    EXPECT_FALSE(state_.level());
    state_.lock();  // does nothing, does not fail
    EXPECT_EQ(state_.remove_recovery(where()).error(), VaultError::Io);
    EXPECT_EQ(state_.inspect([](const OpenVault&) {}).error(), VaultError::Io);
    // Opening still does its work, then answers Io.
    EXPECT_EQ(state_.unlock(where(), "pw").error(), VaultError::Io);
    fs::create_directories(path().parent_path());
    std::ofstream(path()) << v1_file("pw", R"({"entries":[]})");
    EXPECT_EQ(state_.unlock(where(), "pw").error(), VaultError::Io);
    EXPECT_EQ(peek_vault_version(slurp(path())).value(), 2u);  // the migration stays written
}

TEST_F(State, RestoreChecksTheWholeBackupFirst) {
    open_cheap("pw");
    const std::string good = slurp(path());
    const std::string v1 = v1_file("pw", R"({"entries":[]})");
    // The same file with one cost number replaced.
    const auto with_cost = [](std::string s, const std::string& key, const char* value) {
        const std::size_t at = s.find("\"" + key + "\": ") + key.size() + 4;
        s.replace(at, s.find(',', at) - at, value);
        return s;
    };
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
        {"bad base64", good.substr(0, good.find("\"data_ct\": \"") + 12) + "!" +
                           good.substr(good.find("\"data_ct\": \"") + 12), false},
        {"v2 endless passes", with_cost(good, "kdf_iterations", "4294967295"), false},
        {"v2 many lanes", with_cost(good, "kdf_parallelism", "524288"), false},
        {"v2 absurd memory", with_cost(good, "kdf_mem_kib", "4294967295"), false},
        {"v2 zero passes", with_cost(good, "kdf_iterations", "0"), false},
        {"v2 costliest level", with_cost(with_cost(good, "kdf_mem_kib", "524288"), "kdf_iterations", "5"), true},
        {"v1 endless passes", with_cost(v1, "kdf_iterations", "4294967295"), false},
        {"v1 many lanes", with_cost(v1, "kdf_parallelism", "17"), false},
        {"bad rec_salt", [&] {
             std::string s = good;
             s.replace(s.find("\"rec_salt\": \"\""), 14, "\"rec_salt\": \"A\"");
             return s;
         }(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_backup(c.bytes), c.valid) << c.name;

    block_writes();
    EXPECT_EQ(restore_vault_file(state_, where(), v1).error(), VaultError::Io);
    EXPECT_TRUE(state_.is_unlocked());
    EXPECT_EQ(slurp(path()), good);
    unblock_writes();
    ASSERT_TRUE(restore_vault_file(state_, where(), v1));
    EXPECT_FALSE(state_.is_unlocked());
    EXPECT_EQ(slurp(path()), v1);
}

TEST(VaultErrorKey, Table) {
    const std::pair<VaultError, const char*> cases[] = {
        {VaultError::AlreadyExists, "e.alreadyExists"}, {VaultError::NotFound, "e.notFound"},
        {VaultError::Locked, "e.locked"},               {VaultError::WrongPassword, "e.wrongPassword"},
        {VaultError::EntryNotFound, "e.entryNotFound"}, {VaultError::GroupExists, "e.groupExists"},
        {VaultError::GroupNameEmpty, "e.groupNameEmpty"}, {VaultError::NoRecovery, "e.noRecovery"},
        {VaultError::Corrupt, "e.corrupt"},             {VaultError::Io, "e.internal"},
        {VaultError::Crypto, "e.internal"},
    };
    for (const auto& [error, key] : cases) EXPECT_EQ(vault_error_key(error), key);
    EXPECT_EQ(vault_error_from(UnwrapError::Decrypt), VaultError::WrongPassword);
    EXPECT_EQ(vault_error_from(UnwrapError::Kdf), VaultError::Crypto);
    EXPECT_EQ(vault_error_from(UnwrapError::BadKeyLength), VaultError::Corrupt);
}

}  // namespace
}  // namespace orv::vault
