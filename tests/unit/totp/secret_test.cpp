/*
 * Pins how a typed secret is cleaned before use and how unwrap failures map to TOTP errors, both
 * as plain input and output pairs without a store.
 */
#include <gtest/gtest.h>

#include "totp/accounts.hpp"
#include "totp/error.hpp"

namespace orv::totp {
namespace {

TEST(CleanTotpSecret, DropsUnicodeWhiteSpaceAndDashes) {
    // Letter case, "=" and other characters pass through unchanged. Literals are split after hex
    // escapes because an escape takes in every hex digit that follows: "\x85B" would be read as
    // one number.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"jbsw y3dp-ehpk 3pxp", "jbswy3dpehpk3pxp"},
        {"\tAB\nCD\vEF\fGH\rIJ KL", "ABCDEFGHIJKL"},
        {"A\xc2\x85"
         "B\xc2\xa0"
         "C\xe1\x9a\x80"
         "D",
         "ABCD"},  // U+0085, U+00A0, U+1680
        {"A\xe2\x80\x80"
         "B\xe2\x80\x8a"
         "C\xe2\x80\xa8"
         "D\xe2\x80\xa9"
         "E",
         "ABCDE"},  // U+2000, U+200A, U+2028/9
        {"A\xe2\x80\xaf"
         "B\xe2\x81\x9f"
         "C\xe3\x80\x80"
         "D",
         "ABCD"},  // U+202F, U+205F, U+3000
        {"A\xe2\x80\x8b"
         "B",
         "A\xe2\x80\x8b"
         "B"},  // U+200B is no white space
        {"\xc3\xa9-=_1", "\xc3\xa9=_1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(clean_totp_secret(c.in), c.out);
    }
}

TEST(TotpError, FromUnwrapFailures) {
    EXPECT_EQ(from_unwrap_error(UnwrapError::Decrypt), TotpError::WrongPassword);
    // Only a failed decryption is blamed on the password; a key derivation failure is kept apart
    // from it.
    EXPECT_EQ(from_unwrap_error(UnwrapError::Kdf), TotpError::Crypto);
    EXPECT_EQ(from_unwrap_error(UnwrapError::BadKeyLength), TotpError::Corrupt);
}

}  // namespace
}  // namespace orv::totp
