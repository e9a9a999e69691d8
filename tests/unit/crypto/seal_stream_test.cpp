/*
 * Checks that sealing a message piece by piece gives the same bytes as sealing it in one call. A
 * helper drives the stream through start, seal for each piece and finish, in that order, working
 * in place on one buffer that ends with the tag. The tests compare its output with the one-call
 * seal, decrypt streams whose nonce came from start, and walk a stream through the calls it must
 * refuse.
 */
#include "crypto/seal_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/random.hpp"
#include "crypto/aead_detail.hpp"
#include "test_bytes.hpp"
#include "test_key.hpp"

namespace orv {
namespace {

using test::from_hex;

// Sealed through the stream in pieces of `piece` bytes, tag last.
std::vector<std::uint8_t> streamed(const SecretBytes& key, const std::vector<std::uint8_t>& nonce,
                                   std::vector<std::uint8_t> m, std::size_t piece) {
    // Room for the tag comes first, so the ciphertext and tag end up in one buffer, laid out like
    // the one-call result.
    m.resize(m.size() + aead_tag_size);
    const std::size_t plain = m.size() - aead_tag_size;
    SealStream seal;
    EXPECT_TRUE(seal.start(key, nonce));
    std::size_t at = 0;
    // Runs once even for an empty message, so size 0 still makes one seal call with an empty
    // piece. 129 bytes in pieces of 64 go in as 64, 64 and 1.
    do {
        const std::size_t n = std::min(piece, plain - at);
        EXPECT_TRUE(seal.seal({m.data() + at, n}));
        at += n;
    } while (at < plain);
    EXPECT_TRUE(seal.finish({m.data() + plain, aead_tag_size}));
    return m;
}

TEST(SealStream, MatchesTheOneCallSealForEverySizeAndPiece) {
    const auto key = test::random_aead_key();
    const auto nonce = from_hex("404142434445464748494a4b4c4d4e4f5051525354555657");
    // Block and Poly1305 edges, and both sides of large pieces.
    const std::size_t sizes[] = {0,     1,     15,    16,    17,     63,     64,     65,
                                 127,   128,   129,   191,   192,    1000,   65535,  65536,
                                 65537, 98303, 98304, 98305, 196607, 196608, 196609, 300001};
    // All are multiples of the 64-byte block, because a piece that ends inside a block has to be
    // the last.
    const std::size_t pieces[] = {64, 128, 4096, 98304};
    for (std::size_t size : sizes) {
        const auto m = test::patterned(size);
        const auto expected = detail::xchacha_seal(key, nonce, {}, m);
        ASSERT_TRUE(expected);
        for (std::size_t piece : pieces) {
            SCOPED_TRACE(std::to_string(size) + " bytes in pieces of " + std::to_string(piece));
            EXPECT_EQ(streamed(key, nonce, m, piece), *expected);
        }
    }
}

TEST(SealStream, FreshNonceOpensWithTheOneCallOpen) {
    const auto key = test::random_aead_key();
    const auto m = test::patterned(5000);
    std::vector<std::vector<std::uint8_t>> nonces;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::uint8_t> buffer = m;
        buffer.resize(m.size() + aead_tag_size);
        SealStream seal;
        auto nonce = seal.start(key);
        ASSERT_TRUE(nonce);
        ASSERT_EQ(nonce->size(), aead_nonce_size);
        ASSERT_TRUE(seal.seal({buffer.data(), 4096}));
        // The remaining 904 bytes are 14 blocks and 8 bytes, allowed because no piece follows.
        ASSERT_TRUE(seal.seal({buffer.data() + 4096, m.size() - 4096}));
        ASSERT_TRUE(seal.finish({buffer.data() + m.size(), aead_tag_size}));
        auto plain = decrypt_in_place(key, *nonce, buffer);
        ASSERT_TRUE(plain);
        // The plaintext now sits at the front of the buffer, and the four-iterator form also fails
        // on a different length.
        EXPECT_TRUE(std::equal(m.begin(), m.end(), buffer.begin(), buffer.begin() + plain.value()));
        nonces.push_back(*nonce);
    }
    // Same key and message in both rounds: a repeated nonce would repeat the keystream.
    EXPECT_NE(nonces[0], nonces[1]);
}

TEST(SealStream, RefusesWhatWouldNotMatchTheOneCallSeal) {
    const auto key = test::random_aead_key();
    const auto nonce = from_hex("404142434445464748494a4b4c4d4e4f5051525354555657");
    std::vector<std::uint8_t> buffer(200, 7), tag(aead_tag_size);
    std::vector<std::uint8_t> short_tag(aead_tag_size - 1);

    SealStream idle;
    EXPECT_FALSE(idle.seal({buffer.data(), 64}));
    EXPECT_FALSE(idle.finish(tag));

    SealStream seal;
    // Key and nonce are each one byte short of the 32 and 24 that XChaCha20-Poly1305 takes.
    EXPECT_FALSE(seal.start(SecretBytes(31), nonce));
    EXPECT_FALSE(seal.start(key, {nonce.data(), 23}));
    EXPECT_FALSE(seal.seal({buffer.data(), 64}));  // a refused start leaves it unstarted

    ASSERT_TRUE(seal.start(key, nonce));
    // One block and one byte, which leaves the stream inside a block.
    ASSERT_TRUE(seal.seal({buffer.data(), 65}));
    // Only the last piece may end inside a block; the refused piece is untouched.
    EXPECT_FALSE(seal.seal({buffer.data() + 65, 64}));
    EXPECT_EQ(buffer[65], 7);
    // A tag of the wrong size is refused without ending the stream, so the next finish still
    // succeeds.
    EXPECT_FALSE(seal.finish(short_tag));
    ASSERT_TRUE(seal.finish(tag));
    // Spent: a second tag or piece would not belong to any one-call seal.
    EXPECT_FALSE(seal.finish(tag));
    EXPECT_FALSE(seal.seal({buffer.data() + 65, 64}));
}

}  // namespace
}  // namespace orv
