/*
 * Runs the TOTP operations against a TotpState in three conditions: a poisoned lock, no open
 * store, and an open store. open_fake_store and poison reach into the state through Probe, so
 * these conditions need no password. The expected error shows which check came first, and whether
 * path_ exists shows if an operation got as far as writing its file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "common/random.hpp"
#include "common/secret_lock.hpp"
#include "key_memory.hpp"
#include "state_probe.hpp"
#include "totp/accounts.hpp"
#include "totp/lifecycle.hpp"

namespace orv::totp {
namespace {

namespace fs = std::filesystem;
using Probe = store::StateProbe<TotpKind>;

std::vector<std::uint8_t> random_vector(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    EXPECT_TRUE(random_bytes(v.data(), v.size()));
    return v;
}

// An open store with stand-in wraps, installed without key derivation.
void open_fake_store(TotpState& state, bool with_recovery = false) {
    TotpSession s;
    s.password_wrap = {random_vector(16), random_vector(24), random_vector(48)};
    if (with_recovery) s.recovery_wrap = KeyWrap{random_vector(16), random_vector(24), random_vector(48)};
    // Unlike the random wraps, this key is really used: add_totp encrypts the entries with it when
    // it writes the file.
    s.data_key = SecretBytes(random_vector(32));
    s.kdf = totp_params;
    Probe::open(state).emplace(std::move(s));
}

void poison(TotpState& state) { Probe::poison(state); }

class TotpStateTest : public testing::Test {
protected:
    // Nothing is created at path_, so a file found there later was written by the operation under
    // test.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("totp_state_test_" + std::to_string(::getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        path_ = dir_ / "cache.dat";
    }
    void TearDown() override { fs::remove_all(dir_); }

    NewAccount account(std::string secret, std::uint32_t digits = 6, std::uint32_t period = 30) {
        return {"label", "issuer", std::move(secret), digits, period};
    }

    TotpState state_;
    fs::path dir_;
    fs::path path_;
};

// The two yes-or-no queries have no way to report an error and answer false. Both are true before
// the poisoning, so the change comes from the lock and not from an empty state. The operations
// that return a result give Io, and none of them leaves a file.
TEST_F(TotpStateTest, PoisonedLockAnswers) {
    open_fake_store(state_, true);
    EXPECT_TRUE(totp_is_unlocked(state_));
    EXPECT_TRUE(has_totp_recovery(state_));
    poison(state_);

    EXPECT_FALSE(totp_is_unlocked(state_));
    EXPECT_FALSE(has_totp_recovery(state_));
    lock_totp(state_);
    EXPECT_TRUE(Probe::open(state_).has_value());  // a poisoned lock drops nothing

    EXPECT_EQ(visit_totp(state_, [](const auto&) {}).error(), TotpError::Io);
    EXPECT_EQ(totp_codes(state_).error(), TotpError::Io);
    EXPECT_EQ(add_totp(state_, path_, account("1")).error(), TotpError::InvalidSecret);  // checked before the lock
    EXPECT_EQ(add_totp(state_, path_, account("JBSWY3DP")).error(), TotpError::Io);
    EXPECT_EQ(delete_totp(state_, path_, "x").error(), TotpError::Io);
    EXPECT_EQ(setup_totp_recovery(state_, path_).error(), TotpError::Io);
    EXPECT_EQ(remove_totp_recovery(state_, path_).error(), TotpError::Io);
    EXPECT_EQ(reset_totp_master_password(state_, path_, "n").error(), TotpError::Io);
    EXPECT_EQ(change_totp_master_password(state_, path_, "c", "n").error(), TotpError::Io);
    EXPECT_FALSE(fs::exists(path_));
}

// create_totp writes the file before it needs the lock, so a poisoned lock yields Io with the file
// already in place and no session installed. The second call meets that file first and returns
// AlreadyExists, not Io.
TEST_F(TotpStateTest, CreateOnAPoisonedLockLeavesItsFile) {
    poison(state_);
    const auto created = create_totp(state_, path_, "password", false);
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), TotpError::Io);
    EXPECT_TRUE(fs::exists(path_));
    EXPECT_FALSE(Probe::open(state_).has_value());
    EXPECT_EQ(create_totp(state_, path_, "password", false).error(), TotpError::AlreadyExists);
}

// No store is open, so Locked means the account passed its checks. Zero digits passes because it
// selects the default, and 9 is the highest count accepted. "A" carries 5 bits, too few for one
// byte; "====" and " - " have no symbols left; 1, 8 and the accented letter are outside the Base32
// alphabet.
TEST_F(TotpStateTest, LockedStoreRefusesAfterTheSecretCheck) {
    const struct {
        const char* secret;
        std::uint32_t digits;
        TotpError error;
    } cases[] = {
        {"JBSWY3DP", 6, TotpError::Locked},        {"jbsw y3dp", 0, TotpError::Locked},
        {"JBSWY3DP", 9, TotpError::Locked},        {"JBSWY3DP", 10, TotpError::InvalidSecret},
        {"A", 6, TotpError::InvalidSecret},        {"====", 6, TotpError::InvalidSecret},
        {" - ", 6, TotpError::InvalidSecret},      {"JBSWY3D1", 6, TotpError::InvalidSecret},
        {"JBSWY3D8", 6, TotpError::InvalidSecret}, {"JBSW\xc3\x89", 6, TotpError::InvalidSecret},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secret << " " << c.digits);
        EXPECT_EQ(add_totp(state_, path_, account(c.secret, c.digits)).error(), c.error);
    }
    EXPECT_EQ(visit_totp(state_, [](const auto&) {}).error(), TotpError::Locked);
    EXPECT_EQ(delete_totp(state_, path_, "x").error(), TotpError::Locked);
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(TotpStateTest, AddStoresCleanedSecretAndDefaults) {
    open_fake_store(state_);
    // Spaces, the dash and the no-break space go and letters become upper case, but the "=" stays
    // in the stored secret. The two zeros select 6 digits and 30 seconds.
    const auto a = add_totp(state_, path_,
                            account("jbsw y3dp-ehpk\xc2\xa0"
                                    "3pxp=",
                                    0, 0));
    const auto b = add_totp(state_, path_, account("JBSWY3DPEHPK3PXP"));
    const auto c = add_totp(state_, path_, account("JBSWY3DPEHPK3PXP", 8, 60));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->size(), 16u);
    EXPECT_NE(*a, *b);
    const auto& entries = Probe::open(state_)->entries;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].secret, "JBSWY3DPEHPK3PXP=");
    EXPECT_EQ(std::tie(entries[0].digits, entries[0].period), std::make_tuple(6u, 30u));
    EXPECT_EQ(std::tie(entries[2].digits, entries[2].period), std::make_tuple(8u, 60u));
    const auto codes = totp_codes(state_);
    ASSERT_TRUE(codes);
    // Both accounts share secret, digits and period, so equal codes show that the first secret
    // decodes like the second.
    EXPECT_EQ((*codes)[0].code, (*codes)[1].code);  // "=" is skipped when codes are made
    EXPECT_EQ((*codes)[2].period, 60u);
    EXPECT_TRUE(fs::exists(path_));
}

}  // namespace
}  // namespace orv::totp
