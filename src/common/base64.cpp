/*
 * Converts bytes to Base64, Base64url and Base32 text, and standard padded Base64 back to bytes.
 * Both Base64 encoders share one routine that looks up two characters at a time in tables built at
 * compile time; they differ in alphabet and padding. The decoder is strict: it notes bad
 * characters while it runs, judges them once after the last group, and wipes its output before
 * refusing.
 */
#include "common/base64.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/heap.hpp"
#include "common/secret.hpp"

namespace orv {

namespace {

constexpr char standard_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char url_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The two characters of every 12-bit value: one look-up turns half of a
// group of three bytes into its text.
struct PairTable {
    std::array<std::array<char, 2>, 4096> pairs{};
    // The high six bits pick the first character and the low six the second: 4 gives "AE".
    constexpr explicit PairTable(const char* alphabet) {
        for (std::size_t v = 0; v < pairs.size(); ++v) pairs[v] = {alphabet[v >> 6], alphabet[v & 63]};
    }
};
constexpr PairTable standard_pairs(standard_alphabet);
constexpr PairTable url_pairs(url_alphabet);

void encode_group(const std::uint8_t* p, char* o, const PairTable& table) {
    // "Man" is 0x4D616E: the upper half 0x4D6 gives "TW" and the lower half 0x16E gives "Fu".
    const std::uint32_t v = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    std::memcpy(o, table.pairs[v >> 12].data(), 2);
    std::memcpy(o + 2, table.pairs[v & 0xFFF].data(), 2);
}

// Encodes through a small stack buffer, so a multi-megabyte text is written
// once into `out` and never zero-filled first.
void append_encoded(std::string& out, const std::uint8_t* data, std::size_t size, const char* alphabet, bool pad) {
    // Chosen by the array's address, not its content, so callers must pass one of the two
    // alphabets above.
    const PairTable& table = alphabet == standard_alphabet ? standard_pairs : url_pairs;
    char chunk[4096];
    // 3072 input bytes fill the 4096 characters exactly. Being a multiple of 3, this keeps `p` on
    // group borders, so it lands on `whole_end`.
    constexpr std::size_t chunk_input = sizeof chunk / 4 * 3;
    const std::uint8_t* p = data;
    const std::uint8_t* whole_end = data + size / 3 * 3;
    while (p != whole_end) {
        const std::uint8_t* stop = p + std::min<std::size_t>(chunk_input, static_cast<std::size_t>(whole_end - p));
        char* o = chunk;
        // Four groups a round; the loop after it takes the up to three groups left over.
        for (; stop - p >= 12; p += 12, o += 16) {
            encode_group(p, o, table);
            encode_group(p + 3, o + 4, table);
            encode_group(p + 6, o + 8, table);
            encode_group(p + 9, o + 12, table);
        }
        for (; p != stop; p += 3, o += 4) encode_group(p, o, table);
        out.append(chunk, static_cast<std::size_t>(o - chunk));
    }
    const std::size_t rest = size % 3;
    if (rest == 0) return;
    // With one byte left, p[1] would lie past the input, so it is read only when there are two.
    const std::uint32_t v = std::uint32_t{p[0]} << 16 | (rest == 2 ? std::uint32_t{p[1]} << 8 : 0);
    char tail[4] = {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    if (rest == 1) tail[2] = '=';
    // One byte left needs two characters and two bytes need three: "M" becomes "TQ==" padded or
    // "TQ" unpadded, "Ma" becomes "TWE=" or "TWE".
    out.append(tail, pad ? 4 : rest + 1);
}

// The value of each alphabet character; 0xFF for every other byte.
constexpr auto decode_table = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(0xFF);
    // Only the standard alphabet is entered, so "-" and "_" from base64url_encode are refused when
    // decoding.
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(standard_alphabet[i])] = i;
    return table;
}();

}  // namespace

void base64_append(std::string& out, const std::uint8_t* data, std::size_t size) {
    append_encoded(out, data, size, standard_alphabet, true);
}

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve(base64_length(size));
    base64_append(out, data, size);
    return out;
}

std::string base64url_encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Four thirds rounded up, the exact unpadded length: 1, 2 and 3 bytes need 2, 3 and 4
    // characters.
    out.reserve((size * 4 + 2) / 3);
    append_encoded(out, data, size, url_alphabet, false);
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    // Padding is mandatory, so only whole groups of four can be valid.
    if (text.size() % 4 != 0) return std::nullopt;
    // Must come before the padding test and the last-group code, which both need at least one
    // group.
    if (text.empty()) return std::vector<std::uint8_t>{};
    // Only the last group may end in "=" or "==".
    const std::size_t pad = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t groups = text.size() / 4;
    std::vector<std::uint8_t> out;
    out.reserve(groups * 3);
    advise_huge_pages(out.data(), out.capacity());
    // Stays within the reserved capacity, so the buffer does not move. Eight characters ending in
    // "==" give 4 bytes.
    out.resize(groups * 3 - pad);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    std::uint8_t* o = out.data();
    // Any character outside the alphabet ("=" included) sets bit 6 or 7.
    std::uint32_t seen = 0;
    // Starts at 1 to leave the last group, the only one that may be padded, to the code below.
    for (std::size_t g = 1; g < groups; ++g, in += 4, o += 3) {
        const std::uint32_t a = decode_table[in[0]], b = decode_table[in[1]], c = decode_table[in[2]],
                            d = decode_table[in[3]];
        seen |= a | b | c | d;
        const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
    }
    const std::uint32_t a = decode_table[in[0]], b = decode_table[in[1]];
    // Padding counts as 0 instead of being looked up, where "=" would read as invalid. In "A==="
    // the second character is still looked up, so that text is refused.
    const std::uint32_t c = pad < 2 ? decode_table[in[2]] : 0, d = pad < 1 ? decode_table[in[3]] : 0;
    seen |= a | b | c | d;
    const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
    // The bits past the last whole byte must be zero.
    const bool leftover = (pad == 1 && (c & 3) != 0) || (pad == 2 && (b & 15) != 0);
    // "TQ==" passes, but "TR==" would decode to the same byte with a stray bit set, so it is
    // refused: each byte string has one accepted text.
    if ((seen & 0xC0) != 0 || leftover) {
        wipe(out);  // a rejected text may still have been partly decoded
        return std::nullopt;
    }
    o[0] = static_cast<std::uint8_t>(v >> 16);
    if (pad < 2) o[1] = static_cast<std::uint8_t>(v >> 8);
    if (pad < 1) o[2] = static_cast<std::uint8_t>(v);
    return out;
}

std::string base32_encode(const std::uint8_t* data, std::size_t size) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    out.reserve((size * 8 + 4) / 5);
    unsigned acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // At most 4 bits are pending here, so 12 matter after the shift; older ones drift off the
        // top and the mask below ignores them.
        acc = (acc << 8) | data[i];
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.push_back(alphabet[(acc >> bits) & 31]);
        }
    }
    // Fills the last character with zero bits on the right and adds no "=": the byte 0xFF gives
    // "7", then 111 becomes 11100, "4".
    if (bits > 0) out.push_back(alphabet[(acc << (5 - bits)) & 31]);
    return out;
}

}  // namespace orv
