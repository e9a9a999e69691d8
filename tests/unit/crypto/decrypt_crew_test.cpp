/*
 * Checks `DecryptCrew::open` against the one-call `detail::xchacha_seal` and
 * `detail::xchacha_open` over many message sizes, piece sizes and helper counts. Messages are
 * sealed first, then mostly opened through `open_with`, which records in an `Opened` the result,
 * the buffer and what the reader callback was handed. Accepting tests compare the reader's bytes,
 * and mostly the buffer too, with the known plaintext. Refusing tests look at whether the reader
 * ran and at two different outcomes for the buffer: zeroed when the tag does not match, untouched
 * when the arguments are refused beforehand.
 */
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

// 24 bytes, the length XChaCha20 takes; the tests below alter the last one, index 23, or drop it.
const std::vector<std::uint8_t> nonce = from_hex("404142434445464748494a4b4c4d4e4f5051525354555657");
// 12 bytes, short of Poly1305's 16-byte block, so the padding after the associated data is
// exercised as well.
const std::vector<std::uint8_t> ad = from_hex("50515253c0c1c2c3c4c5c6c7");

// `n` must not exceed `bytes.size()`, or the end iterator would lie past the vector; an `n` of 0
// gives true.
bool all_zero(const std::vector<std::uint8_t>& bytes, std::size_t n) {
    return std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n),
                       [](std::uint8_t b) { return b == 0; });
}

// One open into a fresh buffer, with what `read` was handed and how often.
struct Opened {
    // Starts as an error, so an `Opened` that no open has filled in cannot pass for a success.
    Result<std::size_t, CryptoError> size{Err{CryptoError::Decrypt}};
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> read;
    // Tells a reader called with an empty plaintext from one not called; `read` is empty in both
    // cases.
    int reads = 0;
};

// An `out_size` of SIZE_MAX means a buffer that fits exactly: 116 sealed bytes give 100. Input
// shorter than a tag gives 0, as the unsigned subtraction would otherwise wrap to a huge size. The
// 0x5a filler lets a test tell an untouched buffer from a wiped one.
Opened open_with(DecryptCrew& crew, const SecretBytes& key, std::span<const std::uint8_t> n,
                 std::span<const std::uint8_t> sealed, std::span<const std::uint8_t> a = {},
                 std::size_t out_size = SIZE_MAX) {
    Opened o;
    o.out.assign(out_size != SIZE_MAX            ? out_size
                 : sealed.size() < aead_tag_size ? 0
                                                 : sealed.size() - aead_tag_size,
                 0x5a);
    // The callback writes to `o` by reference and without a lock, which relies on `open` being
    // done with it before returning.
    o.size = crew.open(
        key, n, sealed, o.out,
        [&](std::span<const std::uint8_t> plain) {
            o.read.assign(plain.begin(), plain.end());
            ++o.reads;
        },
        a);
    return o;
}

TEST(DecryptCrew, HelpersAreCappedByTheCoresToRunOn) {
    for (std::size_t asked : {0u, 1u, 2u, 64u}) {
        DecryptCrew crew(asked);
        // One core is left for the calling thread: with 4 cores, asking for 64 gives 3, and with a
        // single core each request gives 0. The tests below therefore run on small machines too,
        // only with fewer helpers than they ask for.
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
    // Sizes sit around multiples of the piece: for 64, the values 127, 128 and 129 surround two
    // pieces, and 1000 is 15 full pieces with 40 bytes over.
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
                    // Built anew for each open, because a crew's helpers are spent on its first
                    // call; a shared crew would leave later sizes opened without them.
                    DecryptCrew crew(helpers, c.piece);
                    const Opened o = open_with(crew, key, nonce, *sealed, a);
                    ASSERT_TRUE(o.size);
                    ASSERT_EQ(o.size.value(), size);
                    // Exactly one call with the whole plaintext, however many pieces it was cut
                    // into, and also when the message is empty.
                    EXPECT_EQ(o.reads, 1);
                    // The four-iterator form compares lengths too, so a truncated read fails
                    // instead of matching as a prefix.
                    EXPECT_TRUE(
                        std::equal(o.read.begin(), o.read.end(), expected->raw().begin(), expected->raw().end()));
                    EXPECT_TRUE(
                        std::equal(o.out.begin(), o.out.end(), expected->raw().begin(), expected->raw().end()));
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
    // The sealed bytes are ciphertext at 0 to 9999 followed by the tag, so index `size` is the
    // first tag byte. Each row changes one thing only, and a null `ad` opens without associated
    // data a message that was sealed with it.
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
        for (std::size_t helpers : {0u, 1u, 2u}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(helpers) + " helpers");
            auto sealed_copy = *sealed;
            if (c.flipped != SIZE_MAX) sealed_copy[c.flipped] ^= 0x01;
            // Pieces of 1024 cut the 10000 bytes into nine full ones and 784 bytes over; byte 4097
            // falls in the fifth, away from both ends.
            DecryptCrew crew(helpers, 1024);
            const std::span<const std::uint8_t> a =
                c.ad ? std::span<const std::uint8_t>(*c.ad) : std::span<const std::uint8_t>();
            const Opened o = open_with(crew, *c.key, *c.nonce, sealed_copy, a);
            ASSERT_FALSE(o.size);
            EXPECT_EQ(o.size.error(), CryptoError::Decrypt);
            // The buffer began as 0x5a, so zeros prove a wipe and not merely that nothing was
            // written.
            EXPECT_TRUE(all_zero(o.out, size));
            // Alone the tag comes first; a crew reads beside it.
            if (crew.helpers() == 0) {
                // With helpers the count is left open: the callback may have seen plaintext whose
                // tag then fails, so whatever it computed counts only once `open` reports success.
                EXPECT_EQ(o.reads, 0);
            }
        }
    }
}

TEST(DecryptCrew, RefusesMalformedInputsLeavingTheBuffer) {
    const auto key = test::random_aead_key();
    const auto sealed = detail::xchacha_seal(key, nonce, {}, test::patterned(100));
    ASSERT_TRUE(sealed);
    SecretBytes short_key(aead_key_size - 1);
    const std::vector<std::uint8_t> short_nonce(nonce.begin(), nonce.end() - 1);
    const std::vector<std::uint8_t> short_sealed(aead_tag_size - 1, 0x33);
    struct Case {
        const char* what;
        // References, so the keys and vectors named in the table have to outlive it.
        const SecretBytes& key;
        const std::vector<std::uint8_t>& nonce;
        const std::vector<std::uint8_t>& sealed;
        std::size_t out_size;
    };
    const Case cases[] = {
        {"short key", short_key, nonce, *sealed, 100},
        {"short nonce", key, short_nonce, *sealed, 100},
        {"shorter than a tag", key, nonce, short_sealed, 100},
        {"no room for the plaintext", key, nonce, *sealed, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecryptCrew crew(2, 64);
        const Opened o = open_with(crew, c.key, c.nonce, c.sealed, {}, c.out_size);
        ASSERT_FALSE(o.size);
        EXPECT_EQ(o.size.error(), CryptoError::Decrypt);
        EXPECT_EQ(o.reads, 0);
        // The filler is intact, so the refusal came before the first write; a failed tag would
        // have left zeros.
        EXPECT_EQ(o.out, std::vector<std::uint8_t>(c.out_size, 0x5a));
    }
    // Decrypting over the ciphertext would feed the tag plaintext.
    for (const std::size_t shift : {0u, 1u, 115u}) {
        SCOPED_TRACE("output overlapping the input by " + std::to_string(shift));
        DecryptCrew crew(2, 64);
        std::vector<std::uint8_t> both(*sealed);
        // Sealed, the message takes 116 bytes. Shift 0 is decryption in place, and at 115 the
        // output covers just the last tag byte. The extra room keeps the 100 output bytes inside
        // the vector at each shift, so overlap is the sole reason to refuse.
        both.resize(sealed->size() + shift + 100);
        const std::vector<std::uint8_t> before = both;
        int reads = 0;
        // Called directly, since `open_with` allocates a separate output and could not produce an
        // overlap.
        auto plain = crew.open(key, nonce, std::span<const std::uint8_t>(both.data(), sealed->size()),
                               std::span<std::uint8_t>(both.data() + shift, 100),
                               [&](std::span<const std::uint8_t>) { ++reads; });
        ASSERT_FALSE(plain);
        EXPECT_EQ(reads, 0);
        EXPECT_EQ(both, before);
    }
}

TEST(DecryptCrew, LaterCallsStillOpenAloneOnceTheHelpersAreSpent) {
    const auto key = test::random_aead_key();
    DecryptCrew crew(2, 256);
    // One crew serves all eight opens. The order matters: the first genuine open uses up the
    // helpers, so the forged copy after it is already handled tag first, and `reads` can be
    // required to be 0.
    for (std::size_t size : {5000u, 0u, 777u, 5000u}) {
        SCOPED_TRACE(size);
        const auto m = test::patterned(size);
        const auto sealed = *detail::xchacha_seal(key, nonce, {}, m);
        const Opened o = open_with(crew, key, nonce, sealed);
        ASSERT_TRUE(o.size);
        EXPECT_EQ(o.read, m);
        // A forged message is refused before anything reads it.
        auto forged = sealed;
        // The last byte belongs to the tag, which exists even for the empty message.
        forged.back() ^= 1;
        const Opened refused = open_with(crew, key, nonce, forged);
        ASSERT_FALSE(refused.size);
        EXPECT_EQ(refused.reads, 0);
    }
}

}  // namespace
}  // namespace orv
