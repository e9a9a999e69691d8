#include "crypto/decrypt_crew.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/cores.hpp"
#include "common/random.hpp"
#include "crypto/aead.hpp"
#include "crypto/aead_detail.hpp"
#include "test_bytes.hpp"
#include "test_key.hpp"

namespace orv {
namespace {

using test::from_hex;

const std::vector<std::uint8_t> nonce = from_hex("404142434445464748494a4b4c4d4e4f5051525354555657");
const std::vector<std::uint8_t> ad = from_hex("50515253c0c1c2c3c4c5c6c7");

bool all_zero(const std::vector<std::uint8_t>& bytes, std::size_t n) {
    return std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n),
                       [](std::uint8_t b) { return b == 0; });
}

TEST(DecryptCrew, HelpersAreCappedByTheCoresToRunOn) {
    for (std::size_t asked : {0u, 1u, 2u, 64u}) {
        DecryptCrew crew(asked);
        EXPECT_EQ(crew.helpers(), std::min(asked, cores_to_run_on() - 1)) << asked;
    }
}

TEST(DecryptCrew, OpensWhatLibsodiumSealsForEverySizePieceAndCrew) {
    const auto key = test::random_aead_key();
    struct Case {
        std::size_t piece;
        std::vector<std::size_t> sizes;
    };
    // Block and Poly1305 edges, and both sides of one and several pieces.
    const Case cases[] = {
        {64, {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 1000}},
        {192, {191, 192, 193, 383, 384, 385, 5000}},
        {4096, {4095, 4096, 4097, 8191, 8192, 8193, 40961, 65536}},
        {DecryptCrew::default_piece_size, {32767, 32768, 32769, 98303, 98304, 98305, 300001}},
    };
    for (const Case& c : cases) {
        for (std::size_t size : c.sizes) {
            const auto m = test::patterned(size);
            for (const bool with_ad : {false, true}) {
                const std::span<const std::uint8_t> a =
                    with_ad ? std::span<const std::uint8_t>(ad) : std::span<const std::uint8_t>();
                const auto sealed = detail::xchacha_seal(key, nonce, a, m);
                ASSERT_TRUE(sealed);
                const auto expected = detail::xchacha_open(key, nonce, a, *sealed);
                ASSERT_TRUE(expected);
                for (std::size_t helpers : {0u, 1u, 2u, 3u}) {
                    SCOPED_TRACE(std::to_string(size) + " bytes, pieces of " + std::to_string(c.piece) + ", " +
                                 std::to_string(helpers) + " helpers" + (with_ad ? ", with data" : ""));
                    DecryptCrew crew(helpers, c.piece);
                    auto buffer = *sealed;
                    auto plain = crew.decrypt_in_place(key, nonce, buffer, a);
                    ASSERT_TRUE(plain);
                    ASSERT_EQ(plain.value(), size);
                    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size),
                                           expected->raw().begin(), expected->raw().end()));
                }
            }
        }
    }
}

TEST(DecryptCrew, RefusesAnyChangeAndWipesWhatItDecrypted) {
    const auto key = test::random_aead_key();
    const std::size_t size = 10000;
    const auto sealed = detail::xchacha_seal(key, nonce, ad, test::patterned(size));
    ASSERT_TRUE(sealed);
    auto other_key = test::random_aead_key();
    auto other_nonce = nonce;
    other_nonce[23] ^= 1;
    auto other_ad = ad;
    other_ad[0] ^= 0x80;
    struct Case {
        const char* what;
        std::size_t flipped;  // SIZE_MAX: none
        const SecretBytes* key;
        const std::vector<std::uint8_t>* nonce;
        const std::vector<std::uint8_t>* ad;
    };
    const Case cases[] = {
        {"first ciphertext byte", 0, &key, &nonce, &ad},
        {"a middle ciphertext byte", 4097, &key, &nonce, &ad},
        {"last ciphertext byte", size - 1, &key, &nonce, &ad},
        {"first tag byte", size, &key, &nonce, &ad},
        {"last tag byte", size + aead_tag_size - 1, &key, &nonce, &ad},
        {"associated data", SIZE_MAX, &key, &nonce, &other_ad},
        {"no associated data", SIZE_MAX, &key, &nonce, nullptr},
        {"another key", SIZE_MAX, &other_key, &nonce, &ad},
        {"another nonce", SIZE_MAX, &key, &other_nonce, &ad},
    };
    for (const Case& c : cases) {
        for (std::size_t helpers : {0u, 2u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(helpers) + " helpers");
            auto buffer = *sealed;
            if (c.flipped != SIZE_MAX) buffer[c.flipped] ^= 0x01;
            DecryptCrew crew(helpers, 1024);
            const std::span<const std::uint8_t> a =
                c.ad ? std::span<const std::uint8_t>(*c.ad) : std::span<const std::uint8_t>();
            auto plain = crew.decrypt_in_place(*c.key, *c.nonce, buffer, a);
            ASSERT_FALSE(plain);
            EXPECT_EQ(plain.error(), CryptoError::Decrypt);
            EXPECT_TRUE(all_zero(buffer, size));
        }
    }
}

TEST(DecryptCrew, RefusesMalformedInputsLeavingTheBuffer) {
    const auto key = test::random_aead_key();
    const auto sealed = detail::xchacha_seal(key, nonce, {}, test::patterned(100));
    ASSERT_TRUE(sealed);
    SecretBytes short_key(aead_key_size - 1);
    const std::vector<std::uint8_t> short_nonce(nonce.begin(), nonce.end() - 1);
    std::vector<std::uint8_t> short_buffer(aead_tag_size - 1, 0x33);
    struct Case {
        const char* what;
        const SecretBytes& key;
        const std::vector<std::uint8_t>& nonce;
        std::vector<std::uint8_t> buffer;
    };
    const Case cases[] = {
        {"short key", short_key, nonce, *sealed},
        {"short nonce", key, short_nonce, *sealed},
        {"shorter than a tag", key, nonce, short_buffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecryptCrew crew(2, 64);
        auto buffer = c.buffer;
        auto plain = crew.decrypt_in_place(c.key, c.nonce, buffer);
        ASSERT_FALSE(plain);
        EXPECT_EQ(plain.error(), CryptoError::Decrypt);
        EXPECT_EQ(buffer, c.buffer);
    }
}

TEST(DecryptCrew, LaterCallsStillOpenOnceTheHelpersAreSpent) {
    const auto key = test::random_aead_key();
    DecryptCrew crew(2, 256);
    for (std::size_t size : {5000u, 0u, 777u, 5000u}) {
        SCOPED_TRACE(size);
        const auto m = test::patterned(size);
        auto buffer = *detail::xchacha_seal(key, nonce, {}, m);
        auto plain = crew.decrypt_in_place(key, nonce, buffer);
        ASSERT_TRUE(plain);
        buffer.resize(plain.value());
        EXPECT_EQ(buffer, m);
    }
}

}  // namespace
}  // namespace orv
