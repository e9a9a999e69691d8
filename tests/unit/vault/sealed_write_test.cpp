// The vault file written piece by piece against the whole-buffer writer it
// replaces: the payload sealed in one libsodium call and encoded whole.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "crypto/aead_detail.hpp"
#include "temp_dir.hpp"
#include "vault/vault_file.hpp"
#include "vault_fixture.hpp"

namespace orv::vault {
namespace {

using test::make_entry;
using test::make_vault;
using test::slurp;
using test::TempDir;
namespace fs = std::filesystem;

constexpr std::size_t piece = store::seal_piece_size;
const std::string secret = "needle-secret";

std::string plain_payload(const OpenVault& v) {
    std::string plain;
    write_vault_data(plain, v);
    return plain;
}

// One entry whose note brings the payload to exactly `size` bytes.
void grow_payload_to(OpenVault& v, std::size_t size) {
    v.entries = {make_entry("id1", "Mail", secret)};
    const std::size_t bare = plain_payload(v).size();
    ASSERT_GE(size, bare);
    v.entries[0].note.assign(size - bare, 'n');
    v.cache.forget();
    ASSERT_EQ(plain_payload(v).size(), size);
}

std::string one_call_text(const OpenVault& v, const std::vector<std::uint8_t>& nonce) {
    const std::string plain = plain_payload(v);
    auto sealed = detail::xchacha_seal(v.data_key, nonce, {},
                                       {reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
    EXPECT_TRUE(sealed);
    return store::detail::text_head(v, nonce) + base64_encode(*sealed) + "\"\n}";
}

bool holds_secret(const std::string& buffer) { return buffer.find(secret) != std::string::npos; }

class SealedWrite : public ::testing::Test {
protected:
    fs::path path() const { return dir_ / "notes.dat"; }
    Result<Done, VaultError> write(const std::vector<std::uint8_t>& nonce) {
        return store::detail::write_file_under(path(), vault_, Publish::Replace, nonce);
    }

    TempDir dir_;
    OpenVault vault_ = make_vault("pw");
    std::vector<std::uint8_t> nonce_ = std::vector<std::uint8_t>(aead_nonce_size, 0x42);
};

TEST_F(SealedWrite, BytesMatchTheWholeBufferWriterAtEveryPieceEdge) {
    // The tag's 16 bytes may share the last piece's Base64 groups or not.
    const std::size_t sizes[] = {600, piece - 17, piece - 16, piece - 1, piece, piece + 1, piece + 2,
                                 2 * piece - 1, 2 * piece, 2 * piece + 1, 3 * piece + 5,
                                 // sealed on a second core from here on
                                 store::detail::threaded_seal_from - 1, store::detail::threaded_seal_from,
                                 store::detail::threaded_seal_from + 1, 7 * piece + 7};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        grow_payload_to(vault_, size);
        const std::string expected = one_call_text(vault_, nonce_);
        // The second write seals the entry texts the first one kept.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(write(nonce_));
            EXPECT_EQ(slurp(path()), expected) << "round " << round;
            EXPECT_FALSE(holds_secret(vault_.buffers.payload));
        }
    }
    // The file a fresh nonce seals opens to the same payload.
    ASSERT_TRUE(write_vault_file(path(), vault_));
    auto file = parse_vault_file_v2(slurp(path()));
    ASSERT_TRUE(file);
    auto open = open_vault_data(*file, SecretBytes(vault_.data_key));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->entries.at(0).note, vault_.entries[0].note);
}

// A disk that fills after the first pieces: the old file stays, no
// temporary file is left, and the payload buffer keeps no plaintext.
TEST_F(SealedWrite, WriteFailingMidwayKeepsTheOldFileAndNoPlaintext) {
    grow_payload_to(vault_, 4 * piece);
    ASSERT_TRUE(write(nonce_));
    const std::string before = slurp(path());
    vault_.entries[0].name = "Changed";
    vault_.cache.forget();

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 3 * base64_length(piece) - 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto failed = write(nonce_);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), VaultError::Io);
    EXPECT_EQ(slurp(path()), before);
    EXPECT_FALSE(fs::exists(dir_ / "notes.dat.tmp"));
    EXPECT_FALSE(holds_secret(vault_.buffers.payload));
    ASSERT_TRUE(write(nonce_));
    EXPECT_EQ(slurp(path()), one_call_text(vault_, nonce_));
}

TEST_F(SealedWrite, TemporaryFileRefusedKeepsNoPlaintext) {
    grow_payload_to(vault_, 2 * piece);
    ASSERT_TRUE(write(nonce_));
    const std::string before = slurp(path());
    fs::create_directory(dir_ / "notes.dat.tmp");
    auto failed = write(nonce_);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), VaultError::Io);
    EXPECT_EQ(slurp(path()), before);
    EXPECT_FALSE(holds_secret(vault_.buffers.payload));
}

TEST_F(SealedWrite, RefusedKeyWritesNothingAndKeepsNoPlaintext) {
    grow_payload_to(vault_, 2 * piece);
    ASSERT_TRUE(write(nonce_));
    const std::string before = slurp(path());
    vault_.data_key.resize(aead_key_size - 1);
    auto refused = write(nonce_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), VaultError::Crypto);
    EXPECT_EQ(slurp(path()), before);
    EXPECT_FALSE(fs::exists(dir_ / "notes.dat.tmp"));
    EXPECT_FALSE(holds_secret(vault_.buffers.payload));
}

}  // namespace
}  // namespace orv::vault
