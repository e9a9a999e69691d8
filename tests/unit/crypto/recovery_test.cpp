/*
 * Checks recovery codes from creation to use. `new_recovery_code` gives eight dash-separated
 * groups of four characters, and `normalize_recovery_code` reduces typed text to capitals and
 * digits. That reduced form, not the displayed one, serves as the password for `wrap_key` and
 * `unwrap_key`, so both sides have to normalize or a code typed without dashes would not open the
 * wrap.
 */
#include "crypto/recovery.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/random.hpp"
#include "crypto/keys.hpp"

namespace orv {
namespace {

// The base32 alphabet, which leaves out 0, 1, 8 and 9.
bool in_alphabet(char c) { return (c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7'); }

TEST(NewRecoveryCode, Shape) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        auto code = new_recovery_code();
        ASSERT_TRUE(code.has_value());
        // 32 characters and 7 dashes; the dashes fall at 4, 9 and so on up to 34, where the index
        // modulo 5 is 4.
        ASSERT_EQ(code->size(), 39u) << *code;
        for (std::size_t j = 0; j < code->size(); ++j) {
            if (j % 5 == 4) {
                EXPECT_EQ((*code)[j], '-') << *code << " at " << j;
            } else {
                EXPECT_TRUE(in_alphabet((*code)[j])) << *code << " at " << j;
            }
        }
        EXPECT_EQ(normalize_recovery_code(*code).str().size(), 32u);
        seen.insert(*code);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST(NormalizeRecoveryCode, Table) {
    const std::string shown = "ABCD-EFGH-IJKL-MNOP-QRST-UVWX-YZ23-4567";
    const std::string normal = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    struct Case {
        // A std::string and not a char pointer, so the row with an embedded NUL keeps all three of
        // its bytes.
        std::string text;
        std::string normalized;
    };
    // ASCII letters are raised to capitals, digits are kept, and other bytes are dropped one by
    // one, which removes multi-byte UTF-8 characters whole. 0, 1, 8 and 9 survive although no code
    // contains them, so a mistyped digit gives a wrong code instead of vanishing.
    const Case cases[] = {
        {shown, normal},
        {"abcd-efgh-ijkl-mnop-qrst-uvwx-yz23-4567", normal},
        {"ABCD EFGH IJKL MNOP QRST UVWX YZ23 4567", normal},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", normal},
        {"  aBcD_eFgH.IjKl/MnOp\tQrSt\nUvWx-yz23--4567 ", normal},
        {"\xc3\xa9"
         "AB\xc3\x89"
         "C",
         "ABC"},  // é and É dropped
        {"\xef\xbc\x91"
         "2\xef\xbc\x93",
         "2"},  // full-width 1 and 3 dropped
        {"a_b", "AB"},
        {"0189", "0189"},  // not mapped to letters
        {"", ""},
        {"----", ""},
        {" - - ", ""},
        {std::string("A\0B", 3), "AB"},
        {"\x7f\x80\xff@[`{", ""},  // just outside the ASCII ranges
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalize_recovery_code(c.text).str(), c.normalized);
    }
}

TEST(RecoveryCode, TypedFormsOpenTheRecoveryWrap) {
    // One full cost round at the fixed recovery parameters.
    auto code = new_recovery_code();
    ASSERT_TRUE(code.has_value());
    SecretBytes data_key(32);
    ASSERT_TRUE(random_bytes(data_key.data(), data_key.size()));
    auto wrap = wrap_key(normalize_recovery_code(*code).str(), recovery_params, data_key);
    ASSERT_TRUE(wrap.has_value());

    std::string typed;
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61); the digits 2 to 7 already have it and
    // stay as they are.
    for (char c : *code) typed.push_back(c == '-' ? ' ' : static_cast<char>(c | 0x20));
    auto key = unwrap_key(normalize_recovery_code(typed).str(), recovery_params, *wrap);
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(*key, data_key);
}

TEST(RecoveryCode, EmptyNormalizedTextFailsLikeAWrongCode) {
    constexpr KdfParams tiny{8, 1, 1};
    SecretBytes data_key(32);
    ASSERT_TRUE(random_bytes(data_key.data(), data_key.size()));
    auto code = new_recovery_code();
    ASSERT_TRUE(code.has_value());
    auto wrap = wrap_key(normalize_recovery_code(*code).str(), tiny, data_key);
    ASSERT_TRUE(wrap.has_value());
    for (const char* typed : {"", "----", "   "}) {
        auto key = unwrap_key(normalize_recovery_code(typed).str(), tiny, *wrap);
        ASSERT_FALSE(key.ok());
        // The empty text is still a password that derives a key, so the refusal comes from the tag
        // and not from the derivation.
        EXPECT_EQ(key.error(), UnwrapError::Decrypt);
    }
}

}  // namespace
}  // namespace orv
