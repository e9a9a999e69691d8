/*
 * Checks XChaCha20-Poly1305 sealing and opening, first against a published vector and then by
 * round trips and damaged input. The detail functions take the nonce from the caller, which a
 * fixed vector needs, while encrypt_blob and encrypt_in_place choose a nonce and hand it back for
 * the later decryption. In every form the output is the ciphertext followed by a 16-byte tag. The
 * in-place forms work inside the caller's buffer, so its size has to account for that tag.
 */
#include "crypto/aead.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/random.hpp"
#include "crypto/aead_detail.hpp"
#include "test_bytes.hpp"
#include "test_key.hpp"

namespace orv {
namespace {

using test::bytes_of;
using test::filled;
using test::from_hex;
using test::to_hex;

// draft-irtf-cfrg-xchacha-03, appendix A.3.1.
struct XChaChaVector {
    SecretBytes key{from_hex("80843d7cfac1582c4b10a3d91a15ca33626c820eb794b6c91c3c1e49eaad21a3")};
    std::vector<std::uint8_t> nonce = from_hex("404142434445464748494a4b4c4d4e4f5051525354555657");
    std::vector<std::uint8_t> ad = from_hex("50515253c0c1c2c3c4c5c6c7");
    std::vector<std::uint8_t> plaintext = bytes_of(
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
        "sunscreen would be it.");
    // The first 228 hex digits are the 114 bytes of ciphertext, as long as the plaintext. The last
    // line is the tag.
    std::string ciphertext_and_tag =
        "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb"
        "731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54c216cb96b72e1213b452"
        "2f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff9"
        "21f9664c97637da9768812f615c68b13b52e"
        "c0875924c1c7987947deafd8780acf49";
};

TEST(XChaCha20Poly1305, DraftVectorSealsAndOpens) {
    XChaChaVector v;
    // The nonce has to be given here: with one chosen by encrypt_blob the output could not be
    // compared with a fixed text.
    auto sealed = detail::xchacha_seal(v.key, v.nonce, v.ad, v.plaintext);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(to_hex(*sealed), v.ciphertext_and_tag);

    auto opened = detail::xchacha_open(v.key, v.nonce, v.ad, from_hex(v.ciphertext_and_tag));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->raw(), v.plaintext);
    // The associated data is authenticated: without it the vector fails.
    EXPECT_FALSE(detail::xchacha_open(v.key, v.nonce, {}, from_hex(v.ciphertext_and_tag)).has_value());
}

TEST(EncryptBlob, RoundTripsAndAddsTheTag) {
    auto key = test::random_aead_key();
    // The sizes cover empty input and both sides of 16 bytes. The cipher adds no padding, so the
    // ciphertext grows by the tag alone: 0 bytes become 16 and 17 become 33.
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 1000u}) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> plaintext(n, 0x5a);
        auto blob = encrypt_blob(key, plaintext);
        ASSERT_TRUE(blob.ok());
        EXPECT_EQ(blob->nonce.size(), 24u);
        EXPECT_EQ(blob->ciphertext.size(), n + 16);
        EXPECT_EQ(plaintext, std::vector<std::uint8_t>(n, 0x5a));  // left as it was
        auto back = decrypt_blob(key, blob->nonce, blob->ciphertext);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->raw(), plaintext);
        // Empty associated data: the explicit-nonce form opens it too.
        EXPECT_TRUE(detail::xchacha_open(key, blob->nonce, {}, blob->ciphertext).has_value());
    }
}

// Under one key, a repeated nonce would repeat the keystream, and equal plaintexts would give
// equal ciphertexts. That is why the nonce is not left to the caller of encrypt_blob.
TEST(EncryptBlob, FreshNonceEveryCall) {
    auto key = test::random_aead_key();
    auto plaintext = bytes_of("same plaintext");
    auto a = encrypt_blob(key, plaintext);
    auto b = encrypt_blob(key, plaintext);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a->nonce, b->nonce);
    EXPECT_NE(a->ciphertext, b->ciphertext);
}

// Keys just below and above 32 bytes are refused, not padded or cut to fit.
TEST(EncryptBlob, KeyOfWrongLengthFails) {
    for (std::size_t n : {0u, 31u, 33u}) {
        auto blob = encrypt_blob(SecretBytes(n), bytes_of("x"));
        ASSERT_FALSE(blob.ok());
        EXPECT_EQ(blob.error(), CryptoError::Encrypt);
    }
}

TEST(EncryptInPlace, MatchesTheVectorAndRoundTrips) {
    const XChaChaVector v;
    std::vector<std::uint8_t> buffer = v.plaintext;
    // The last 16 bytes are room for the tag and not part of the message. The function takes the
    // plaintext length as the buffer size less 16, so a caller that forgets to add the room would
    // have the end of its data treated as tag space.
    buffer.resize(v.plaintext.size() + 16);
    ASSERT_TRUE(detail::xchacha_seal_in_place(v.key, v.nonce, v.ad, buffer));
    EXPECT_EQ(to_hex(buffer), v.ciphertext_and_tag);

    auto key = test::random_aead_key();
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 1000u, 100'000u}) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> plaintext(n);
        // For n = 0 the data pointer may be null, which random_bytes accepts when the length is 0.
        ASSERT_TRUE(random_bytes(plaintext.data(), plaintext.size()));
        std::vector<std::uint8_t> sealed = plaintext;
        sealed.resize(n + 16);
        auto nonce = encrypt_in_place(key, sealed);
        ASSERT_TRUE(nonce.ok());
        EXPECT_EQ(nonce->size(), 24u);
        auto back = decrypt_blob(key, *nonce, sealed);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->raw(), plaintext);
    }
}

TEST(EncryptInPlace, FailsWithoutRoomForTheTagOrWithAWrongKey) {
    // 15 bytes is one short of the tag alone, so no plaintext length fits, not even zero.
    std::vector<std::uint8_t> short_buffer(15, 1);
    auto shorter = encrypt_in_place(test::random_aead_key(), short_buffer);
    ASSERT_FALSE(shorter.ok());
    EXPECT_EQ(shorter.error(), CryptoError::Encrypt);
    // 20 bytes leave room for 4 bytes of text and the tag, so the key is the only thing wrong
    // here.
    std::vector<std::uint8_t> buffer(20, 1);
    auto wrong_key = encrypt_in_place(SecretBytes(31), buffer);
    ASSERT_FALSE(wrong_key.ok());
    EXPECT_EQ(wrong_key.error(), CryptoError::Encrypt);
}

// Each cause of failure gives the same error, so a caller cannot tell a wrong key from damaged
// data or a nonce of the wrong length.
TEST(DecryptBlob, FailuresAllReportDecrypt) {
    auto key = test::random_aead_key();
    auto blob = encrypt_blob(key, bytes_of("sixteen+ bytes of text"));
    ASSERT_TRUE(blob.ok());
    const auto& nonce = blob->nonce;
    const auto& ct = blob->ciphertext;

    auto flipped_ct = ct;
    // The message is 22 bytes, so the sealed data is 38: index 3 lies in the ciphertext, and the
    // last byte belongs to the tag.
    flipped_ct[3] ^= 0x01;
    auto flipped_tag = ct;
    flipped_tag.back() ^= 0x80;
    auto flipped_nonce = nonce;
    flipped_nonce[23] ^= 0x01;
    auto other_key = test::random_aead_key();
    std::vector<std::uint8_t> nonce12(nonce.begin(), nonce.begin() + 12);
    std::vector<std::uint8_t> nonce25 = nonce;
    nonce25.push_back(0);

    struct Case {
        const char* what;
        // The rows point at the keys and do not own them, so key and other_key must outlive the
        // table.
        const SecretBytes* key;
        std::vector<std::uint8_t> nonce;
        std::vector<std::uint8_t> ciphertext;
    };
    const Case cases[] = {
        {"bit flipped in ciphertext", &key, nonce, flipped_ct},
        {"bit flipped in tag", &key, nonce, flipped_tag},
        {"other nonce", &key, flipped_nonce, ct},
        {"other key", &other_key, nonce, ct},
        {"12-byte nonce", &key, nonce12, ct},
        {"25-byte nonce", &key, nonce25, ct},
        {"empty nonce", &key, {}, ct},
        {"truncated", &key, nonce, std::vector<std::uint8_t>(ct.begin(), ct.end() - 1)},
        {"15 bytes", &key, nonce, std::vector<std::uint8_t>(ct.begin(), ct.begin() + 15)},
        {"empty ciphertext", &key, nonce, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto plain = decrypt_blob(*c.key, c.nonce, c.ciphertext);
        ASSERT_FALSE(plain.ok());
        EXPECT_EQ(plain.error(), CryptoError::Decrypt);
        // Decrypting in place writes to its buffer, so it gets a copy and the row stays unchanged.
        auto buffer = c.ciphertext;
        auto in_place = decrypt_in_place(*c.key, c.nonce, buffer);
        ASSERT_FALSE(in_place.ok());
        EXPECT_EQ(in_place.error(), CryptoError::Decrypt);
    }
}

// The buffer keeps its length of n + 16 after opening. The returned size tells how much of it is
// plaintext, and a caller must ignore what lies beyond.
TEST(DecryptInPlace, OpensWhatEncryptBlobSealed) {
    auto key = test::random_aead_key();
    for (std::size_t n : {0u, 1u, 1000u, 3u << 20}) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> plaintext(n);
        ASSERT_TRUE(random_bytes(plaintext.data(), plaintext.size()));
        auto blob = encrypt_blob(key, plaintext);
        ASSERT_TRUE(blob.ok());
        auto buffer = blob->ciphertext;
        auto size = decrypt_in_place(key, blob->nonce, buffer);
        ASSERT_TRUE(size.ok());
        ASSERT_EQ(size.value(), n);
        // Only the first n bytes are compared, because the buffer is longer than the plaintext.
        EXPECT_TRUE(std::equal(plaintext.begin(), plaintext.end(), buffer.begin()));
    }
}

TEST(DecryptBlob, TwelveByteNonceFailsEvenWhenItsPrefixWasUsed) {
    // A 12-byte nonce must not be padded or reinterpreted as IETF ChaCha20.
    auto key = test::random_aead_key();
    // The data is sealed under twelve 0x11 bytes followed by twelve zeros. If decryption filled a
    // short nonce up with zeros, it would arrive at this very nonce and succeed, so the expected
    // failure rules that out.
    std::vector<std::uint8_t> nonce = filled(12, 0x11);
    nonce.resize(24, 0);
    auto ct = detail::xchacha_seal(key, nonce, {}, bytes_of("data"));
    ASSERT_TRUE(ct.has_value());
    auto plain = decrypt_blob(key, filled(12, 0x11), *ct);
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(plain.error(), CryptoError::Decrypt);
}

}  // namespace
}  // namespace orv
