// Random passwords from character classes and passphrases from the word list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace orv::vault {

enum class GeneratorError : std::uint8_t {
    NoCharset = 0,  // no character class chosen
    BadLength = 1,  // length outside 1..256, or words outside 1..32
    Random = 2,     // the random source failed
};

// Fills the buffer with random bytes; false when the source fails. The
// generators take it as a parameter so that tests can script the draws.
using RandomSource = std::function<bool(void*, std::size_t)>;
const RandomSource& system_random();

inline constexpr std::uint64_t max_password_length = 256;
inline constexpr std::uint64_t max_passphrase_words = 32;

struct CharClasses {
    bool lowercase = false;
    bool uppercase = false;
    bool digits = false;
    bool symbols = false;
};

// The chosen classes concatenated in the order lower, upper, digits, symbols.
std::string password_alphabet(const CharClasses& classes);

// `length` characters drawn independently and uniformly from the alphabet
// (one byte per draw, rejection above the largest multiple of its size).
// No class is guaranteed to appear.
Result<std::string, GeneratorError> random_password(std::uint64_t length, const CharClasses& classes,
                                                    const RandomSource& random = system_random());

// The 7,776 words of the built-in list, split anew on every call.
std::vector<std::string_view> passphrase_words();

// `words` words joined by `separator`; `capitalize` upper-cases each word's
// first letter; `number` appends the separator and one digit.
Result<std::string, GeneratorError> generate_passphrase(std::uint64_t words, std::string_view separator,
                                                        bool capitalize, bool number,
                                                        const RandomSource& random = system_random());

}  // namespace orv::vault
