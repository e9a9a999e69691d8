/*
 * Checks code generation against the RFC 6238 SHA-1 rows, then the base32 decoder and the rows
 * built for a list of entries. The RFC secret, encoded once, is the key for most of the code
 * tests, and "94287082", the code for counter 1, is the value that periods, secret spellings and
 * rows are compared with. Failures are expected in two forms: the decoder returns nothing, while a
 * row shows dashes in place of its code.
 */
#include "totp/codes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/base64.hpp"
#include "crypto/sha1.hpp"

namespace orv::totp {
namespace {

std::string base32_of(std::string_view bytes) {
    return base32_encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// RFC 6238 appendix B, SHA-1 rows: the key is the ASCII "1234567890" twice.
const std::string rfc_secret = base32_of("12345678901234567890");

struct Vector {
    // Needs 64 bits: the last row's 20000000000 does not fit in 32.
    std::uint64_t time;
    const char* code;
};
constexpr Vector rfc6238_sha1[] = {
    {59, "94287082"},         {1111111109, "07081804"}, {1111111111, "14050471"},
    {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"},
};

TEST(TotpCode, Rfc6238Sha1VectorsAtEightAndSixDigits) {
    for (const Vector& v : rfc6238_sha1) {
        SCOPED_TRACE(v.time);
        EXPECT_EQ(totp_code(rfc_secret, 8, 30, v.time), v.code);
        // A shorter code is the tail of the longer one, since both are the same number modulo a
        // power of ten: "94287082" becomes "287082".
        EXPECT_EQ(totp_code(rfc_secret, 6, 30, v.time), std::string(v.code).substr(2));
    }
}

TEST(TotpCode, EveryLengthKeepsItsLeadingZeros) {
    // At 1111111109 the value's low digits start with a zero ("07081804").
    const auto nine = totp_code(rfc_secret, 9, 30, 1111111109);
    ASSERT_TRUE(nine);
    ASSERT_EQ(nine->size(), 9u);
    for (std::uint32_t digits = 1; digits <= 9; ++digits) {
        SCOPED_TRACE(digits);
        // Six digits, for example, must give "081804", zero included; a code printed as a plain
        // number would lose it.
        EXPECT_EQ(totp_code(rfc_secret, digits, 30, 1111111109), nine->substr(9 - digits));
    }
}

// HMAC replaces a key longer than SHA-1's 64-byte block with its digest, so the 100-byte key and
// its 20-byte hash must give the same codes.
TEST(TotpCode, KeyLongerThanABlockIsHashedFirst) {
    const std::string long_key(100, '\xa5');
    const Sha1Digest digest = sha1(long_key);
    const std::string hashed_secret = base32_encode(digest.data(), digest.size());
    for (const Vector& v : rfc6238_sha1) {
        SCOPED_TRACE(v.time);
        const auto code = totp_code(base32_of(long_key), 8, 30, v.time);
        // Two empty results would compare equal below, so success is checked first.
        ASSERT_TRUE(code);
        EXPECT_EQ(code, totp_code(hashed_secret, 8, 30, v.time));
    }
}

TEST(TotpCode, PeriodSetsTheCounter) {
    // Each (period, time) pair gives counter 1, the RFC's first row.
    const struct {
        std::uint32_t period;
        std::uint64_t time;
    } cases[] = {{30, 59}, {60, 60}, {60, 119}, {45, 89}, {1, 1}, {0, 1}};
    // The counter is time divided by period, rounded down: 119 / 60 and 89 / 45 are both 1. Period
    // 0 at time 1 must also give 1, so here it acts as one second, not as the 30 that
    // totp_code_items uses.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.period << " " << c.time);
        EXPECT_EQ(totp_code(rfc_secret, 8, c.period, c.time), "94287082");
    }
    EXPECT_NE(totp_code(rfc_secret, 8, 60, 59), "94287082");  // counter 0
}

TEST(TotpCode, SecretSpellingsThatDecodeAlike) {
    std::string lower = rfc_secret;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Appended, not "=" + temporary: GCC 12 at -O3 reports a false -Wrestrict on that.
    std::string padded = "=";
    // The first append takes ten characters from position 0, the third everything from position 10
    // on. Padding thus lands at the front, in the middle and at the end, and must be skipped in
    // each place.
    padded.append(rfc_secret, 0, 10).append("==").append(rfc_secret, 10).append("====");
    for (const std::string& spelling : {lower, padded}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(totp_code(spelling, 8, 30, 59), "94287082");
    }
}

TEST(Base32Decode, BitsAndFailures) {
    // Ten symbols carry 50 bits: six bytes, with the two bits left over dropped.
    EXPECT_EQ(base32_decode("MZXW6YTBOI"), (std::vector<std::uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}));
    EXPECT_EQ(base32_decode("my======"), (std::vector<std::uint8_t>{'f'}));
    // A lone "A" holds five bits, too few for a byte, yet counts as a successful decode with no
    // output.
    for (const char* empty : {"", "=", "====", "A"}) {
        SCOPED_TRACE(empty);
        auto out = base32_decode(empty);
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->empty());
    }
    // The alphabet is A to Z and 2 to 7. Spaces and dashes are rejected, not skipped as "=" is.
    for (const char* bad : {"MZXW1", "MZXW8", "MZ W6", "MZ-W6", "MZ\xc3\xa9W6", "0"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base32_decode(bad));
    }
}

TEST(TotpCodeItems, RemainingAndPeriod) {
    const std::vector<TotpEntry> entries{
        {"a", "", "", rfc_secret, 8, 30},
        {"b", "", "", rfc_secret, 8, 0},
        {"c", "", "", rfc_secret, 6, 60},
    };
    // Remaining is period minus time % period: at 59 that is 30 - 29 = 1, and at 60 a full 30 or
    // 60, so it never reaches 0.
    const struct {
        std::uint64_t time;
        std::uint32_t remaining[3];
    } cases[] = {{59, {1, 1, 1}}, {60, {30, 30, 60}}, {61, {29, 29, 59}}, {0, {30, 30, 60}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const auto rows = totp_code_items(entries, c.time);
        ASSERT_EQ(rows.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i].id, entries[i].id);
            EXPECT_EQ(rows[i].remaining, c.remaining[i]);
        }
        EXPECT_EQ(rows[0].period, 30u);
        EXPECT_EQ(rows[1].period, 30u);  // 0 stands for 30
        EXPECT_EQ(rows[2].period, 60u);
        // Equal codes show that the default of 30 also sets the counter, not just the displayed
        // period.
        EXPECT_EQ(rows[1].code, rows[0].code);
    }
    EXPECT_EQ(totp_code_items(entries, 59)[0].code, "94287082");
}

TEST(TotpCodeItems, PlaceholderWhenTheCodeCannotBeMade) {
    const struct {
        const char* secret;
        std::uint32_t digits;
        const char* row;
    } cases[] = {
        {"MZXW1", 6, "------"},
        {"MZXW8", 8, "--------"},
        {"MZ W6", 6, "------"},
        {"\xc3\xa9", 6, "------"},
        {"A", 6, "------"},
        {"", 7, "-------"},
        {"GEZDGNBV", 0, "------"},  // a stored digits outside 1 to 9 ...
        {"GEZDGNBV", 10, "---------"},
        {"GEZDGNBV", 4000000000u, "---------"},  // ... capped at nine
    };
    // The row is kept, with one dash per digit: 0 digits falls back to six and 10 is cut to nine.
    // "A" decodes without error but leaves no key bytes, so it gets dashes too.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secret << " " << c.digits);
        const auto rows = totp_code_items({{"x", "", "", c.secret, c.digits, 30}}, 59);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].code, c.row);
        // The countdown does not depend on the secret: 30 - 59 % 30 is still 1.
        EXPECT_EQ(rows[0].remaining, 1u);
    }
}

}  // namespace
}  // namespace orv::totp
