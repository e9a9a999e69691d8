/*
 * Draws characters or words by index from a random source and joins them into a secret. Each index
 * comes from rejection: values past the last whole multiple of the list size are drawn again, then
 * the remainder is taken. A password uses one byte per draw, a passphrase two, since its list is
 * longer than a byte can index. When the source fails, the generator returns an error and no
 * partial secret.
 */
#include "vault/generators.hpp"

#include "common/random.hpp"
#include "common/secret.hpp"
#include "vault/wordlist.hpp"

namespace orv::vault {

namespace {

constexpr std::string_view lower_chars = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view upper_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view digit_chars = "0123456789";
constexpr std::string_view symbol_chars = "!@#$%^&*()-_=+[]{};:,.?";

// A uniform index below `n` from one byte per draw, redrawn while the byte
// is at or above the largest multiple of `n` that fits, so no index is favoured.
bool draw_byte_index(const RandomSource& random, std::size_t n, std::size_t& index) {
    // `n` must be 1 to 256. With 26 letters 256 % 26 is 22, so the limit is 234: byte 233 gives
    // index 25, and 240 is drawn again.
    const unsigned limit = 256 - (256 % n);
    std::uint8_t byte = 0;
    do {
        if (!random(&byte, 1)) return false;
    } while (byte >= limit);
    index = byte % n;
    return true;
}

// Same with two little-endian bytes per draw and an explicit limit.
bool draw_u16_index(const RandomSource& random, unsigned limit, unsigned n, unsigned& index) {
    std::uint8_t bytes[2] = {0, 0};
    unsigned value = 0;
    do {
        if (!random(bytes, 2)) return false;
        value = static_cast<unsigned>(bytes[0]) | (static_cast<unsigned>(bytes[1]) << 8);
    } while (value >= limit);
    index = value % n;
    return true;
}

}  // namespace

const RandomSource& system_random() {
    static const RandomSource source = [](void* out, std::size_t size) { return random_bytes(out, size); };
    return source;
}

std::string password_alphabet(const CharClasses& classes) {
    std::string alphabet;
    // The order decides which character an index means: with lowercase and digits, index 26 is
    // '0'. With no class chosen the result is empty, which random_password refuses.
    if (classes.lowercase) alphabet += lower_chars;
    if (classes.uppercase) alphabet += upper_chars;
    if (classes.digits) alphabet += digit_chars;
    if (classes.symbols) alphabet += symbol_chars;
    return alphabet;
}

Result<std::string, GeneratorError> random_password(std::uint64_t length, const CharClasses& classes,
                                                    const RandomSource& random) {
    if (length == 0 || length > max_password_length) return Err{GeneratorError::BadLength};
    const std::string alphabet = password_alphabet(classes);
    if (alphabet.empty()) return Err{GeneratorError::NoCharset};
    std::string password;
    // Full room up front: the appends never move the password to a new buffer and leave a copy
    // behind.
    password.reserve(length);
    for (std::uint64_t i = 0; i < length; ++i) {
        std::size_t index = 0;
        if (!draw_byte_index(random, alphabet.size(), index)) return Err{GeneratorError::Random};
        password += alphabet[index];
    }
    return password;
}

std::vector<std::string_view> passphrase_words() {
    const std::string_view text = wordlist_text();
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // A carriage return is cut only before a newline; on a last line that has no newline it
        // stays part of the word.
        if (next != end && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) words.push_back(line);
        start = next;
    }
    return words;
}

Result<std::string, GeneratorError> generate_passphrase(std::uint64_t words, std::string_view separator,
                                                        bool capitalize, bool number, const RandomSource& random) {
    if (words == 0 || words > max_passphrase_words) return Err{GeneratorError::BadLength};
    const std::vector<std::string_view> list = passphrase_words();
    const auto m = static_cast<unsigned>(list.size());
    // With 7,776 words the remainder is 3,328 and the limit 62,208, which is eight full rounds of
    // the list.
    const unsigned word_limit = 65536 - (65536 % m);
    std::string phrase;
    for (std::uint64_t i = 0; i < words; ++i) {
        unsigned index = 0;
        if (!draw_u16_index(random, word_limit, m, index)) return Err{GeneratorError::Random};
        // Grown by wiping growth: a dropped buffer would keep part of the phrase.
        reserve_wiping(phrase, separator.size() + list[index].size());
        if (i > 0) phrase += separator;
        // Taken after the separator is added, so that capitalising hits the word and not the
        // separator.
        const std::size_t first = phrase.size();
        phrase += list[index];
        if (capitalize && phrase[first] >= 'a' && phrase[first] <= 'z') {
            phrase[first] = static_cast<char>(phrase[first] - 'a' + 'A');
        }
    }
    if (number) {
        unsigned digit = 0;
        // 65530 is the largest multiple of 10 within two bytes: the six values from there up are
        // redrawn, and each digit keeps 6,553 draws.
        if (!draw_u16_index(random, 65530, 10, digit)) return Err{GeneratorError::Random};
        reserve_wiping(phrase, separator.size() + 1);
        phrase += separator;
        phrase += static_cast<char>('0' + digit);
    }
    return phrase;
}

}  // namespace orv::vault
