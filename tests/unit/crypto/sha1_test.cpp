/*
 * Pins SHA-1 and HMAC-SHA1 to published test vectors by comparing each result, written as hex,
 * with a known digest. The inputs cover empty data, whole blocks, padding that spills into another
 * block, and keys longer than a block.
 */
#include "crypto/sha1.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_bytes.hpp"

namespace orv {
namespace {

using test::bytes_of;
using test::filled;
using test::from_hex;
using test::to_hex;

TEST(Sha1, Rfc3174Vectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    std::string repeated;
    // Ten rounds of 64 characters make 640 bytes, exactly ten SHA-1 blocks, so the padding needs a
    // block of its own.
    for (int i = 0; i < 10; ++i) repeated += "0123456701234567012345670123456701234567012345670123456701234567";
    // The 56-byte message cannot hold its padding in one block: 56 bytes, one marker byte and an
    // 8-byte length make 65.
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {repeated, "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters so that a failure does not print the million-byte message.
        SCOPED_TRACE(c.message.substr(0, 20));
        EXPECT_EQ(to_hex(sha1(c.message)), c.digest);
        // Text and byte input must give the same digest.
        EXPECT_EQ(to_hex(sha1(std::span<const std::uint8_t>(bytes_of(c.message)))), c.digest);
    }
}

TEST(HmacSha1, Rfc2202Vectors) {
    struct Case {
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> message;
        const char* mac;
    };
    // The 80-byte keys exceed the 64-byte block, so HMAC hashes them down to 20 bytes before use;
    // shorter keys are padded with zeros instead.
    const Case cases[] = {
        {filled(20, 0x0b), bytes_of("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {bytes_of("Jefe"), bytes_of("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {filled(20, 0xaa), filled(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {from_hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), filled(50, 0xcd),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {filled(20, 0x0c), bytes_of("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {filled(80, 0xaa), bytes_of("Test Using Larger Than Block-Size Key - Hash Key First"),
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {filled(80, 0xaa), bytes_of("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The RFC counts its cases from 1, the array from 0.
        SCOPED_TRACE("RFC 2202 case " + std::to_string(i + 1));
        EXPECT_EQ(to_hex(hmac_sha1(cases[i].key, cases[i].message)), cases[i].mac);
    }
}

TEST(HmacSha1, EmptyKeyAndMessage) {
    // An authenticator secret may decode to nothing; libcrypto must still answer.
    EXPECT_EQ(to_hex(hmac_sha1({}, {})), "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d");
}

}  // namespace
}  // namespace orv
