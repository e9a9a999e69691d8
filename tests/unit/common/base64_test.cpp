#include "common/base64.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/random.hpp"
#include "test_bytes.hpp"

namespace orv {
namespace {

using test::bytes_of;

struct Rfc4648Case {
    const char* data;
    const char* base64;
    const char* base32;  // without "="
};

// RFC 4648 section 10.
const Rfc4648Case rfc4648_cases[] = {
    {"", "", ""},
    {"f", "Zg==", "MY"},
    {"fo", "Zm8=", "MZXQ"},
    {"foo", "Zm9v", "MZXW6"},
    {"foob", "Zm9vYg==", "MZXW6YQ"},
    {"fooba", "Zm9vYmE=", "MZXW6YTB"},
    {"foobar", "Zm9vYmFy", "MZXW6YTBOI"},
};

TEST(Base64, Rfc4648VectorsEncodeAndDecode) {
    for (const auto& c : rfc4648_cases) {
        SCOPED_TRACE(c.data);
        auto data = bytes_of(c.data);
        EXPECT_EQ(base64_encode(data), c.base64);
        auto decoded = base64_decode(c.base64);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, data);
    }
}

TEST(Base64, StandardAlphabetRoundTripsEveryLength) {
    // 0xfb 0xff 0xbf uses the two characters where the alphabets differ.
    EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xfb, 0xff, 0xbf}), "+/+/");
    for (std::size_t n = 0; n <= 70; ++n) {
        std::vector<std::uint8_t> data(n);
        ASSERT_TRUE(random_bytes(data.data(), data.size()));
        std::string text = base64_encode(data);
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        auto back = base64_decode(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, data);
    }
}

// libsodium's encoder as the reference for the table encoders.
std::string sodium_encoded(const std::vector<std::uint8_t>& data, int variant) {
    std::string out(sodium_base64_ENCODED_LEN(data.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), data.data(), data.size(), variant);
    out.pop_back();
    return out;
}

// Every length up to a few groups past the encoder's internal chunk of 3072
// input bytes, and a few lengths around larger chunk boundaries.
std::vector<std::size_t> encoder_lengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 3100; ++n) lengths.push_back(n);
    for (std::size_t n : {6142u, 6143u, 6144u, 6145u, 6146u, 100'000u, 100'001u, 100'002u}) lengths.push_back(n);
    return lengths;
}

TEST(Base64, EncodersMatchLibsodiumOnManyLengths) {
    for (std::size_t n : encoder_lengths()) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> data(n);
        ASSERT_TRUE(random_bytes(data.data(), data.size()));
        const std::string standard = sodium_encoded(data, sodium_base64_VARIANT_ORIGINAL);
        ASSERT_EQ(base64_encode(data), standard);
        ASSERT_EQ(base64_length(n), standard.size());
        ASSERT_EQ(base64url_encode(data.data(), data.size()),
                  sodium_encoded(data, sodium_base64_VARIANT_URLSAFE_NO_PADDING));
    }
}

TEST(Base64, EncodersMatchLibsodiumOnEveryByteValue) {
    std::vector<std::uint8_t> data(256 * 3);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    EXPECT_EQ(base64_encode(data), sodium_encoded(data, sodium_base64_VARIANT_ORIGINAL));
    EXPECT_EQ(base64url_encode(data.data(), data.size()),
              sodium_encoded(data, sodium_base64_VARIANT_URLSAFE_NO_PADDING));
}

// Each group of three bytes is encoded as two 12-bit halves: every value of
// both halves, at every place in the encoder's unrolled groups of four.
TEST(Base64, EncodersMatchLibsodiumOnEveryTwelveBitHalf) {
    for (std::size_t shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(shift);
        std::vector<std::uint8_t> data(shift * 3, 0xA5);
        for (std::uint32_t high = 0; high < 4096; ++high) {
            const std::uint32_t v = high << 12 | (4095 - high);
            data.push_back(static_cast<std::uint8_t>(v >> 16));
            data.push_back(static_cast<std::uint8_t>(v >> 8));
            data.push_back(static_cast<std::uint8_t>(v));
        }
        EXPECT_EQ(base64_encode(data), sodium_encoded(data, sodium_base64_VARIANT_ORIGINAL));
        EXPECT_EQ(base64url_encode(data.data(), data.size()),
                  sodium_encoded(data, sodium_base64_VARIANT_URLSAFE_NO_PADDING));
    }
}

TEST(Base64, AppendKeepsWhatIsThere) {
    const auto data = bytes_of("foobar!");
    std::string out = "prefix:";
    base64_append(out, data.data(), data.size());
    EXPECT_EQ(out, "prefix:Zm9vYmFyIQ==");
    base64_append(out, nullptr, 0);
    EXPECT_EQ(out, "prefix:Zm9vYmFyIQ==");
}

TEST(Base64, StrictDecodeRejects) {
    const char* rejected[] = {
        "Zg",        // one byte without its two "="
        "Zg=",       // one "=" where two belong
        "Zg===",     // too many
        "Zm8",       // two bytes without "="
        "Zm8==",     // too many
        "Zm9v=",     // "=" after a whole group
        "Zm9v====",  // a group of padding alone
        "====",     "=",
        "Z===",    // one character cannot hold a byte
        "Zh==",    // leftover bits of "h" are not zero
        "Zm9=",    // leftover bits of "9" are not zero
        "Zm9v\n",  // trailing line break
        "Zg==\n",   "Zm9v\r\n",
        " Zm9v",  // white space anywhere
        "Zm 9v",    "Zm9v\t",
        "Zg==Zg==",  // padding in the middle
        "Zg==AAAA",
        "-_-_",  // URL-safe alphabet
        "Zm9v*A==", "\n",
    };
    for (const char* text : rejected) {
        EXPECT_FALSE(base64_decode(text).has_value()) << "accepted: " << text;
    }
    // An embedded NUL does not end the text.
    EXPECT_FALSE(base64_decode(std::string_view("Zm9v\0AAA", 8)).has_value());
    EXPECT_FALSE(base64_decode(std::string_view("Zg==\0", 5)).has_value());
}

// libsodium's strict decoder as the reference: what it accepts, and the bytes.
std::optional<std::vector<std::uint8_t>> sodium_decoded(std::string_view text) {
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t len = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    out.resize(len);
    return out;
}

TEST(Base64, DecoderAgreesWithLibsodiumOnShortTexts) {
    // Every group of four over a few alphabet characters (both kinds of
    // leftover bits), "=" and bytes outside the alphabet, alone, before and
    // after a whole group, and every text of up to three characters.
    const std::string chars = "AQgh+/=-\n";
    std::vector<std::string> texts = {""};
    for (std::size_t len = 1; len <= 4; ++len) {
        for (std::size_t i = 0, end = texts.size(); i < end; ++i) {
            if (texts[i].size() != len - 1) continue;
            for (char c : chars) texts.push_back(texts[i] + c);
        }
    }
    for (const auto& t : texts) {
        for (const std::string& text : {t, "QUFB" + t, t + "QUFB"}) {
            SCOPED_TRACE(text);
            ASSERT_EQ(base64_decode(text), sodium_decoded(text));
        }
    }
}

TEST(Base64, DecoderAgreesWithLibsodiumOnAlteredEncodings) {
    // Encodings of every length up to a few groups, each with one byte
    // replaced in turn at the start, the middle and the last group.
    for (std::size_t n = 0; n <= 40; ++n) {
        std::vector<std::uint8_t> data(n);
        ASSERT_TRUE(random_bytes(data.data(), data.size()));
        const std::string text = base64_encode(data);
        ASSERT_EQ(base64_decode(text), data);
        for (std::size_t at :
             {std::size_t{0}, text.size() / 2, text.size() - 4, text.size() - 2, text.size() - 1}) {
            if (at >= text.size()) continue;
            for (char c : {'=', 'A', '/', '*', '\0', ' '}) {
                std::string altered = text;
                altered[at] = c;
                SCOPED_TRACE(altered);
                ASSERT_EQ(base64_decode(altered), sodium_decoded(altered));
            }
        }
    }
}

TEST(Base64, UrlSafeWithoutPadding) {
    EXPECT_EQ(base64url_encode(std::vector<std::uint8_t>{0xfb, 0xff, 0xbf}.data(), 3), "-_-_");
    auto f = bytes_of("f");
    EXPECT_EQ(base64url_encode(f.data(), f.size()), "Zg");
    auto fo = bytes_of("fo");
    EXPECT_EQ(base64url_encode(fo.data(), fo.size()), "Zm8");
    // Ids are 12 random bytes: 16 characters.
    std::vector<std::uint8_t> id(12, 0xff);
    EXPECT_EQ(base64url_encode(id.data(), id.size()), "________________");
}

TEST(Base32, Rfc4648VectorsWithoutPadding) {
    for (const auto& c : rfc4648_cases) {
        SCOPED_TRACE(c.data);
        auto data = bytes_of(c.data);
        EXPECT_EQ(base32_encode(data.data(), data.size()), c.base32);
    }
}

TEST(Base32, MostSignificantBitFirst) {
    // 5 bytes are 8 groups of 5 bits: 00000 00001 00010 ... 00111.
    const std::vector<std::uint8_t> data = {0x00, 0x44, 0x32, 0x14, 0xc7};
    EXPECT_EQ(base32_encode(data.data(), data.size()), "ABCDEFGH");
    const std::vector<std::uint8_t> ones(5, 0xff);
    EXPECT_EQ(base32_encode(ones.data(), ones.size()), "77777777");
}

}  // namespace
}  // namespace orv
