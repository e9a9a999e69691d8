/*
 * Checks how level names become Argon2id costs, which costs are accepted, and that `derive_key`
 * gives the right 32 bytes. Two back ends sit behind `derive_key`, libsodium and libargon2, and
 * the salt length helps decide which one runs. Published vectors pin the libargon2 side, and a
 * comparison on inputs both accept ties libsodium to it. Costs and salts that are refused have to
 * come back as `CryptoError::Kdf`.
 */
#include "crypto/kdf.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "crypto/kdf_detail.hpp"
#include "test_bytes.hpp"

namespace orv {
namespace {

using test::bytes_of;
using test::filled;
using test::to_hex;

// Memory in KiB, passes, lanes: the smallest cost accepted, which keeps tests that derive many
// keys fast.
constexpr KdfParams tiny{8, 1, 1};

TEST(LevelParams, Table) {
    struct Case {
        const char* level;
        KdfParams params;
    };
    // Names match exactly, so a capital or a stray space counts as unknown, and an unknown or
    // empty name falls back to the "normal" cost instead of failing.
    const Case cases[] = {
        {"parano", {524288, 5, 1}}, {"fort", {262144, 4, 1}},   {"normal", {65536, 3, 1}},
        {"", {65536, 3, 1}},        {"Fort", {65536, 3, 1}},    {"PARANO", {65536, 3, 1}},
        {"fort ", {65536, 3, 1}},   {" parano", {65536, 3, 1}}, {"anything", {65536, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("level \"") + c.level + "\"");
        EXPECT_EQ(level_params(c.level), c.params);
    }
    // Ties the two together, so changing one without the other fails here.
    EXPECT_EQ(recovery_params, level_params("normal"));
}

TEST(KdfParamsCheck, Table) {
    struct Case {
        KdfParams params;
        bool ok;
    };
    const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
    // A set passes when it has at least one pass, 1 to 16 lanes, at least 8 KiB per lane, memory
    // within `max_kdf_mem_kib`, and memory times passes of at most 16 x 524288 x 5 = 41943040. So
    // 524288 KiB may take 80 passes but not 81. The products need more than 32 bits: 65536 x 65537
    // would wrap to 65536 and look cheap.
    const Case cases[] = {
        {{8, 1, 1}, true},
        {{7, 1, 1}, false},
        {{0, 1, 1}, false},
        {{8, 0, 1}, false},
        {{8, 1, 0}, false},
        {{15, 1, 2}, false},
        {{16, 1, 2}, true},
        {{65536, 3, 1}, true},
        {{524288, 5, 1}, true},
        {{max_kdf_mem_kib, 1, 1}, true},
        {{max_kdf_mem_kib + 1, 1, 1}, false},
        {{max, 1, 1}, false},
        {{127, 1, 16}, false},  // 8 KiB per lane
        {{128, 1, 16}, true},
        {{65536, 3, 16}, true},  // at most 16 lanes
        {{65536, 3, 17}, false},
        {{max_kdf_mem_kib, 1, 524288}, false},
        {{8u * 16777216u, 1, 16777216}, false},
        {{max, 1, max}, false},  // 8 x lanes overflows 32 bits
        // Memory times passes at most 16 times "parano"'s.
        {{524288, 80, 1}, true},
        {{524288, 81, 1}, false},
        {{max_kdf_mem_kib, 10, 1}, true},
        {{max_kdf_mem_kib, 11, 1}, false},
        {{8, 5242880, 1}, true},
        {{8, 5242881, 1}, false},
        {{8, max, 1}, false},
        {{65536, max, 1}, false},
        {{65536, 65537, 1}, false},  // the 32-bit product would wrap to 65536
        {{max_kdf_mem_kib, max, 16}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.params.mem_kib << "/" << c.params.iterations << "/" << c.params.parallelism);
        EXPECT_EQ(kdf_params_ok(c.params), c.ok);
    }
}

TEST(DeriveKey, RejectedParametersFailWithoutDeriving) {
    const auto salt = filled(16, 7);
    const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
    // A hostile file may state any of these; none may allocate or crash.
    const KdfParams rejected[] = {
        {8, 1, 0},
        {8, 0, 1},
        {7, 1, 1},
        {15, 1, 2},
        {134217728, 1, 16777216},
        {max, 1, 1},
        {max, max, max},
        // Costs that would hold the derivation for hours.
        {8, max, 1},
        {65536, max, 1},
        {524288, 81, 1},
        {max_kdf_mem_kib, 1, 524288},
    };
    for (const auto& p : rejected) {
        // The set with 16777216 lanes has exactly 8 KiB for each, so the per-lane rule alone would
        // let it through; the limits on lanes and memory stop it.
        SCOPED_TRACE(::testing::Message() << p.mem_kib << "/" << p.iterations << "/" << p.parallelism);
        auto key = derive_key("pw", salt, p);
        ASSERT_FALSE(key.ok());
        EXPECT_EQ(key.error(), CryptoError::Kdf);
    }
}

TEST(DeriveKey, SmallestAcceptedParameters) {
    const auto salt = filled(16, 7);
    // Both sets sit exactly on the limit of 8 KiB per lane, with one lane and with two.
    for (const KdfParams& p : {KdfParams{8, 1, 1}, KdfParams{16, 1, 2}}) {
        auto key = derive_key("pw", salt, p);
        ASSERT_TRUE(key.ok());
        EXPECT_EQ(key->size(), 32u);
    }
}

TEST(DeriveKey, SaltLength) {
    struct Case {
        std::size_t salt_size;
        bool ok;
    };
    // 16 bytes goes through libsodium, the others through libargon2.
    const Case cases[] = {{0, false}, {7, false}, {8, true}, {15, true}, {16, true}, {17, true}, {64, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.salt_size);
        auto key = derive_key("pw", filled(c.salt_size, 9), tiny);
        ASSERT_EQ(key.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(key.error(), CryptoError::Kdf);
        }
    }
}

TEST(DeriveKey, ReferenceVectors) {
    // The Argon2 reference implementation's argon2id v=19 vectors (32-byte
    // output). Their 8-byte salt takes the libargon2 path.
    struct Case {
        const char* password;
        const char* salt;
        KdfParams params;
        const char* hash;
    };
    // The last two rows differ only in lanes, yet their hashes do not match: the lane count is
    // part of what is derived, so it cannot be altered to suit a machine without changing the key.
    const Case cases[] = {
        {"password",
         "somesalt",
         {65536, 2, 1},
         "09316115d5cf24ed5a15a31a3ba326e5cf32edc24702987c02b6566f61913cf7"},
        {"password", "somesalt", {256, 2, 1}, "9df9e31b1f804a4bd52962bf2012318671234e654f516c614978564a3079865c"},
        {"password", "somesalt", {256, 2, 2}, "6d0037e0a588dfe0c03f59ea5f1d3af8bda6384b126b27c37b6f3aabda35baad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hash);
        auto key = derive_key(c.password, bytes_of(c.salt), c.params);
        ASSERT_TRUE(key.ok());
        EXPECT_EQ(to_hex(key->raw()), c.hash);
    }
}

TEST(Argon2idLibargon2, Rfc9106Vector) {
    // RFC 9106 section 5.3: secret and associated data, 4 lanes.
    const auto password = filled(32, 0x01);
    const auto salt = filled(16, 0x02);
    const auto secret = filled(8, 0x03);
    const auto ad = filled(12, 0x04);
    std::vector<std::uint8_t> out(32);
    // Calls the back end directly, because `derive_key` has no way to pass a secret or associated
    // data. 32 KiB is the least that 4 lanes allow.
    ASSERT_TRUE(detail::argon2id_libargon2(out, password, salt, secret, ad, {32, 3, 4}));
    EXPECT_EQ(to_hex(out), "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

// Both libraries must agree wherever either could serve; otherwise a key derived through one could
// not be derived again through the other.
TEST(Argon2idBackEnds, SameBytesOnOneLaneWithSixteenByteSalt) {
    // 9 KiB is deliberate as a size that is no multiple of 4: Argon2 rounds the memory it fills
    // down to 8 blocks but still hashes the stated 9, so the result differs from that for 8.
    const KdfParams sets[] = {{8, 1, 1}, {9, 1, 1}, {64, 3, 1}, {100, 2, 1}, {1024, 1, 1}, {4096, 4, 1}};
    const char* passwords[] = {"", "correct horse battery staple", "\xc3\xa9t\xc3\xa9"};
    const auto salt = bytes_of("0123456789abcdef");
    for (const auto& p : sets) {
        for (const char* pw : passwords) {
            SCOPED_TRACE(::testing::Message() << p.mem_kib << "/" << p.iterations << " \"" << pw << "\"");
            auto password = bytes_of(pw);
            std::vector<std::uint8_t> a(32), b(32);
            ASSERT_TRUE(detail::argon2id_sodium(a, password, salt, p));
            ASSERT_TRUE(detail::argon2id_libargon2(b, password, salt, {}, {}, p));
            EXPECT_EQ(a, b);
            // Whichever back end `derive_key` picks, the caller must see the same bytes.
            auto key = derive_key(pw, salt, p);
            ASSERT_TRUE(key.ok());
            EXPECT_EQ(key->raw(), a);
        }
    }
}

// Each call gets a salt its own library refuses: 7 bytes is below Argon2's minimum, and 15 is not
// the 16 libsodium needs.
TEST(Argon2idBackEnds, FailureZeroesOutput) {
    std::vector<std::uint8_t> out(32, 0xaa);
    EXPECT_FALSE(detail::argon2id_libargon2(out, bytes_of("pw"), filled(7, 1), {}, {}, tiny));
    EXPECT_EQ(out, filled(32, 0));
    // Filled again, because the zeros left by the first failure would make the second check pass
    // by themselves.
    out.assign(32, 0xaa);
    EXPECT_FALSE(detail::argon2id_sodium(out, bytes_of("pw"), filled(15, 1), tiny));
    EXPECT_EQ(out, filled(32, 0));
}

// No trimming, case folding or other tidying happens here; a caller that wants to forgive typing
// differences has to normalize the text first, as is done for recovery codes.
TEST(DeriveKey, PasswordBytesAreTakenAsGiven) {
    const auto salt = filled(16, 3);
    auto plain = derive_key("secret", salt, tiny);
    ASSERT_TRUE(plain.ok());
    for (std::string_view other : {"secret ", " secret", "Secret", "secre"}) {
        auto key = derive_key(other, salt, tiny);
        ASSERT_TRUE(key.ok());
        EXPECT_NE(key->raw(), plain->raw()) << other;
    }
    // An embedded NUL is part of the password, not its end.
    auto with_nul = derive_key(std::string_view("secret\0x", 8), salt, tiny);
    ASSERT_TRUE(with_nul.ok());
    // The explicit length of 8 carries the NUL and the "x" along. Built from the bare pointer, the
    // view would end after 6 bytes and equal "secret".
    EXPECT_NE(with_nul->raw(), plain->raw());
}

}  // namespace
}  // namespace orv
