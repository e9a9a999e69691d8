/*
 * Checks random passwords and passphrases in two ways. Real draws are tested for length, alphabet
 * and even spread, while ScriptedRandom feeds chosen bytes so that the exact result can be stated.
 * The scripts place values at and just below the rejection limits, and the count of bytes used
 * shows whether a value was redrawn. Spread is judged by a chi-square sum against a bound that
 * chance hardly reaches. The word list has its own test, because the passphrase cases name words
 * by their index in it.
 */
#include "vault/generators.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

#include "scripted_random.hpp"
#include "vault/wordlist.hpp"

namespace orv::vault {
namespace {

using test::ScriptedRandom;

constexpr CharClasses all_classes{true, true, true, true};

// Pearson's statistic against a uniform spread over `counts.size()` bins.
double chi_square(const std::vector<std::size_t>& counts, std::size_t total) {
    // `total` must be the sum of `counts`. With counts 10 and 20, for example, 15 are expected in
    // each bin and the sum is 25/15 + 25/15, about 3.3.
    const double expected = static_cast<double>(total) / static_cast<double>(counts.size());
    double sum = 0;
    for (std::size_t c : counts)
        sum += (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
    return sum;
}

// Six standard deviations above the mean of the chi-square law (by the
// Wilson-Hilferty approximation): a fair source reaches it about once in a
// billion runs, while the modulo biases these tests look for land far above.
double chi_square_bound(std::size_t bins) {
    // Needs at least two bins, since one would make `df` zero and divide by it. Two bins give v =
    // 2/9 and a bound of about 47; the 85 characters of all classes give about 187.
    const double df = static_cast<double>(bins - 1);
    const double v = 2 / (9 * df);
    return df * std::pow(1 - v + 6 * std::sqrt(v), 3);
}

TEST(RandomPassword, LengthIsCheckedBeforeTheClasses) {
    struct Case {
        std::uint64_t length;
        CharClasses classes;
        // No value means that the call must succeed with exactly `length` characters.
        std::optional<GeneratorError> error;
    };
    // Lengths 1 to 256 are accepted, both ends included. A bad length together with no class
    // reports BadLength, which fixes the order of the checks. The largest 64-bit value makes sure
    // that the length is not cut to a narrower type before it is compared.
    const Case cases[] = {
        {0, {}, GeneratorError::BadLength},
        {257, {}, GeneratorError::BadLength},
        {0, all_classes, GeneratorError::BadLength},
        {257, all_classes, GeneratorError::BadLength},
        {std::numeric_limits<std::uint64_t>::max(), all_classes, GeneratorError::BadLength},
        {16, {}, GeneratorError::NoCharset},
        {1, all_classes, std::nullopt},
        {256, all_classes, std::nullopt},
        {20, {false, false, true, false}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto r = random_password(c.length, c.classes);
        if (c.error) {
            ASSERT_FALSE(r.ok()) << c.length;
            EXPECT_EQ(r.error(), *c.error) << c.length;
        } else {
            ASSERT_TRUE(r.ok()) << c.length;
            EXPECT_EQ(r->size(), c.length);
        }
    }
}

TEST(RandomPassword, UsesOnlyTheChosenClasses) {
    struct Case {
        CharClasses classes;
        const char* alphabet;
    };
    const Case cases[] = {
        {{true, false, false, false}, "abcdefghijklmnopqrstuvwxyz"},
        {{false, true, false, false}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {{false, false, true, false}, "0123456789"},
        {{false, false, false, true}, "!@#$%^&*()-_=+[]{};:,.?"},
        {{true, false, true, false}, "abcdefghijklmnopqrstuvwxyz0123456789"},
        {all_classes, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()-_=+[]{};:,.?"},
    };
    for (const Case& c : cases) {
        // The order of the characters matters as well as the set: lower case, upper case, digits,
        // symbols. The scripted test below turns bytes into characters by their index in this
        // string.
        EXPECT_EQ(password_alphabet(c.classes), c.alphabet);
        auto r = random_password(256, c.classes);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->find_first_not_of(c.alphabet), std::string::npos) << *r;
    }
}

TEST(RandomPassword, RejectsBytesAtOrAboveTheLimit) {
    // Each combination's limit is the largest multiple of its size up to 256:
    // the byte `limit` is redrawn and `limit - 1` is taken.
    struct Case {
        CharClasses classes;
        // For the 26 lower-case letters 9 * 26 = 234, and for the ten digits 25 * 10 = 250. Bytes
        // from the limit up would favour the first characters of the alphabet.
        unsigned limit;
    };
    const Case cases[] = {
        {{true, false, false, false}, 234},
        {{false, false, true, false}, 250},
        {{false, false, false, true}, 253},
        {{true, true, false, false}, 208},
        {{false, true, true, false}, 252},
        {{true, false, false, true}, 245},
        {{false, false, true, true}, 231},
        {{true, true, true, false}, 248},
        {{true, true, false, true}, 225},
        {{true, false, true, true}, 236},
        {all_classes, 255},
    };
    for (const Case& c : cases) {
        const std::string alphabet = password_alphabet(c.classes);
        // Two bytes to refuse, then two to take. For lower case, 234 and 255 are redrawn, 233 % 26
        // = 25 gives "z" and 0 gives "a".
        ScriptedRandom script{
            {static_cast<std::uint8_t>(c.limit), 255, static_cast<std::uint8_t>(c.limit - 1), 0}};
        auto r = random_password(2, c.classes, script.source());
        ASSERT_TRUE(r.ok());
        const std::string expected{alphabet[(c.limit - 1) % alphabet.size()], alphabet[0]};
        EXPECT_EQ(*r, expected) << alphabet;
        // Four bytes for two characters show that both refused bytes were consumed and that
        // nothing was drawn beyond need.
        EXPECT_EQ(script.used, 4u) << alphabet;
    }
}

TEST(RandomPassword, AFailingSourceGivesNoPartialPassword) {
    // Eight characters need at least eight bytes, so an empty source and one with five both run
    // short. The answer must be the error, not the characters made so far.
    for (std::size_t available : {0u, 5u}) {
        ScriptedRandom script{std::vector<std::uint8_t>(available, 1)};
        auto r = random_password(8, all_classes, script.source());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), GeneratorError::Random);
    }
}

TEST(RandomPassword, SpreadsCharactersEvenly) {
    // Both sizes leave a remainder in 256. Without rejection, the first 8 of the 62 letters and
    // digits would come up 5 times in 256 against 4 for the others.
    for (const CharClasses classes : {all_classes, CharClasses{true, true, true, false}}) {
        const std::string alphabet = password_alphabet(classes);
        std::vector<std::size_t> counts(alphabet.size());
        const std::size_t total = alphabet.size() * 3000;
        // 3,000 per character is twelve calls of 250, so the loop draws exactly `total` characters
        // and the expected count per bin is right.
        for (std::size_t drawn = 0; drawn < total; drawn += 250) {
            auto r = random_password(250, classes);
            ASSERT_TRUE(r.ok());
            for (char ch : *r) ++counts[alphabet.find(ch)];
        }
        EXPECT_LT(chi_square(counts, total), chi_square_bound(alphabet.size())) << alphabet;
    }
}

TEST(WordList, IsTheEffLargeListWithoutDiceNumbers) {
    EXPECT_EQ(wordlist_text().size(), 62144u);
    EXPECT_EQ(wordlist_text().back(), '\n');
    const auto words = passphrase_words();
    // 7,776 is 6^5, one word for each outcome of five dice. The rejection limit for 16-bit draws
    // in the tests below follows from this number.
    ASSERT_EQ(words.size(), 7776u);
    EXPECT_EQ(words.front(), "abacus");
    EXPECT_EQ(words[1], "abdomen");
    EXPECT_EQ(words[7747], "yo-yo");
    EXPECT_EQ(words.back(), "zoom");
    // The binary search in a later test depends on this order, which is by bytes, hyphen included.
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    for (std::string_view w : words) {
        EXPECT_TRUE(w.size() >= 3 && w.size() <= 9) << w;
        EXPECT_EQ(w.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string_view::npos) << w;
    }
}

TEST(GeneratePassphrase, WordCountBounds) {
    for (std::uint64_t words : {std::uint64_t{0}, std::uint64_t{33}, std::numeric_limits<std::uint64_t>::max()}) {
        auto r = generate_passphrase(words, " ", false, false);
        ASSERT_FALSE(r.ok()) << words;
        EXPECT_EQ(r.error(), GeneratorError::BadLength);
    }
    for (std::uint64_t words : {1u, 32u}) {
        auto r = generate_passphrase(words, " ", false, false);
        ASSERT_TRUE(r.ok());
        // Words hold no space, so counting spaces counts separators: one fewer than the words, and
        // none for a single word.
        EXPECT_EQ(static_cast<std::uint64_t>(std::count(r->begin(), r->end(), ' ')), words - 1);
    }
}

TEST(GeneratePassphrase, ScriptedDrawsShowLimitsAndShape) {
    struct Case {
        std::vector<unsigned> draws;  // 16-bit values, little-endian on the wire
        std::uint64_t words;
        const char* separator;
        bool capitalize;
        bool number;
        const char* expected;
    };
    // The word limit is 8 * 7,776 = 62,208, and a draw is reduced by the remainder: 7,777 gives
    // index 1, "abdomen", and 7,775 the last word. The digit works likewise, 13 giving 3, and is
    // joined by the separator as if it were one more word.
    const Case cases[] = {
        // 62,208 and above are redrawn; 62,207 is the last word; 1 is the second.
        {{62208, 65535, 62207, 1}, 2, "-", false, false, "zoom-abdomen"},
        // Only the first character is capitalised; the digit's limit is 65,530.
        {{7747, 0, 65530, 65529}, 2, "", true, true, "Yo-yoAbacus9"},
        {{1, 7776 + 1, 7775, 13}, 3, "-", false, true, "abdomen-abdomen-zoom-3"},
        {{0}, 1, "::", true, false, "Abacus"},
    };
    for (const Case& c : cases) {
        ScriptedRandom script;
        for (unsigned v : c.draws) script.push_u16(v);
        auto r = generate_passphrase(c.words, c.separator, c.capitalize, c.number, script.source());
        ASSERT_TRUE(r.ok()) << c.expected;
        EXPECT_EQ(*r, c.expected);
        // Every scripted byte must be used, so a refused value that was never drawn, or a digit
        // left out, shows here.
        EXPECT_EQ(script.used, script.bytes.size()) << c.expected;
    }
}

TEST(GeneratePassphrase, RealDrawsHaveTheAskedShape) {
    const auto words = passphrase_words();
    auto r = generate_passphrase(5, "_", true, true);
    ASSERT_TRUE(r.ok());
    std::vector<std::string> parts;
    // The last part has no separator after it: `end` is npos, substr then takes the rest, and the
    // loop stops after storing it. Words may contain a hyphen but no underscore, so "_" splits
    // just between parts.
    for (std::size_t start = 0;;) {
        std::size_t end = r->find('_', start);
        parts.push_back(r->substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ASSERT_EQ(parts.size(), 6u) << *r;
    EXPECT_TRUE(parts.back().size() == 1 && parts.back()[0] >= '0' && parts.back()[0] <= '9') << *r;
    for (std::size_t i = 0; i < 5; ++i) {
        // Undoes the capital of the first character alone; a capital further on would make the
        // lookup in the list fail.
        std::string lowered = parts[i];
        ASSERT_TRUE(lowered[0] >= 'A' && lowered[0] <= 'Z') << *r;
        lowered[0] = static_cast<char>(lowered[0] - 'A' + 'a');
        EXPECT_TRUE(std::binary_search(words.begin(), words.end(), lowered)) << lowered;
    }
}

TEST(GeneratePassphrase, AFailingSourceGivesNoPartialPassphrase) {
    ScriptedRandom script;
    script.push_u16(3);
    script.push_u16(4);
    // The two words use up the four scripted bytes, so the failure falls on the very last draw,
    // when both words are already chosen.
    auto r = generate_passphrase(2, "-", false, true, script.source());  // no bytes left for the digit
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), GeneratorError::Random);
}

TEST(GeneratePassphrase, SpreadsWordsEvenly) {
    // Without rejection the first 3,328 words would come up 9 times in
    // 65,536 instead of 8: compare the share of those words to 3328/7776.
    const auto words = passphrase_words();
    // The keys are views of the list's words, so looking up a part of the passphrase needs no
    // copy.
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < words.size(); ++i) index.emplace(words[i], i);
    // Bin 0 counts the words at index 0 to 3,327, bin 1 the others. 3,328 is 65,536 - 62,208, the
    // draws that rejection removes.
    std::vector<std::size_t> counts(2);
    std::size_t total = 0;
    for (int call = 0; call < 3200; ++call) {
        auto r = generate_passphrase(32, " ", false, false);
        ASSERT_TRUE(r.ok());
        for (std::size_t start = 0; start <= r->size();) {
            // For the last word find gives npos, which min turns into the text's length; `start`
            // then passes the end and the loop stops.
            std::size_t end = std::min(r->find(' ', start), r->size());
            ++counts[index.at(std::string_view(*r).substr(start, end - start)) < 3328 ? 0 : 1];
            ++total;
            start = end + 1;
        }
    }
    const double p = 3328.0 / 7776.0;
    // The bins differ in size, so chi_square(), which expects equal ones, does not fit. The 3,200
    // calls give 102,400 words, of which about 43,826 are expected in the first bin and 58,574 in
    // the second.
    const double expected[2] = {p * static_cast<double>(total), (1 - p) * static_cast<double>(total)};
    double chi = 0;
    for (int i = 0; i < 2; ++i) chi += std::pow(static_cast<double>(counts[i]) - expected[i], 2) / expected[i];
    EXPECT_LT(chi, chi_square_bound(2));  // a biased source gives about 350
}

}  // namespace
}  // namespace orv::vault
