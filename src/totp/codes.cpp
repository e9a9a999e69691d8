/*
 * Turns a stored Base32 secret and a time into the decimal code shown for an account. totp_code
 * decodes the secret, signs the number of elapsed periods with HMAC-SHA1 and cuts the digest down
 * to the wanted digits. totp_code_items runs that for each entry at one given time and turns a
 * nullopt into dashes, so a bad entry still keeps its row. Nothing here reads the clock or holds
 * state.
 */
#include "totp/codes.hpp"

#include <algorithm>
#include <array>
#include <exception>

#include "common/secret.hpp"
#include "crypto/sha1.hpp"

namespace orv::totp {

namespace {

int base32_value(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '2' && c <= '7') return c - '2' + 26;
    return -1;  // includes every byte of a character outside ASCII
}

constexpr std::array<std::uint32_t, max_digits + 1> powers_of_ten{
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// The clamp keeps the row a sensible width for stored digits that totp_code refuses: 0 gives six
// dashes, 12 gives nine.
std::string placeholder(std::uint32_t digits) {
    return std::string(std::clamp<std::uint32_t>(digits, default_digits, max_digits), '-');
}

}  // namespace

std::optional<std::vector<std::uint8_t>> base32_decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    // This is at least the final size, so push_back never reallocates and leaves a stray copy of
    // the key that wipe would miss.
    out.reserve(text.size() * 5 / 8);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') continue;
        const int v = base32_value(c);
        if (v < 0) {
            wipe(out);
            return std::nullopt;
        }
        // Old bits fall off the top of the unsigned accumulator harmlessly, since fewer than 8 are
        // ever pending. For "MY", 12 and 24 make 408 in 10 bits; shifting right by 2 gives the
        // byte 102, and 2 bits stay pending.
        acc = (acc << 5) | static_cast<std::uint32_t>(v);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
        }
    }
    return out;
}

std::optional<std::string> totp_code(std::string_view secret, std::uint32_t digits, std::uint32_t period,
                                     std::uint64_t now) {
    if (digits < 1 || digits > max_digits) return std::nullopt;
    auto key = base32_decode(secret);
    if (!key || key->empty()) return std::nullopt;
    SecretBytes key_bytes(std::move(*key));

    const std::uint64_t counter = now / std::max<std::uint32_t>(period, 1);
    std::array<std::uint8_t, 8> message{};
    // The counter goes in big-endian, lowest byte last, as the HMAC message requires.
    for (int i = 0; i < 8; ++i) message[7 - i] = static_cast<std::uint8_t>(counter >> (8 * i));

    Sha1Digest mac{};
    try {
        mac = hmac_sha1(key_bytes.raw(), message);
    } catch (const std::exception&) {
        return std::nullopt;  // one row's failure never fails the whole list
    }
    // The low nibble is 0 to 15, so offset + 3 is at most 18 and stays inside the 20-byte digest.
    const unsigned offset = mac[19] & 0x0f;
    const std::uint32_t value = (std::uint32_t{mac[offset]} & 0x7f) << 24 | std::uint32_t{mac[offset + 1]} << 16 |
                                std::uint32_t{mac[offset + 2]} << 8 | std::uint32_t{mac[offset + 3]};
    wipe_bytes(mac.data(), mac.size());

    std::string code = std::to_string(value % powers_of_ten[digits]);
    // Restores leading zeros: with 6 digits, a remainder of 42 becomes "000042". The remainder is
    // below 10^digits, so the subtraction cannot wrap.
    code.insert(0, digits - code.size(), '0');
    return code;
}

std::vector<TotpCode> totp_code_items(const std::vector<TotpEntry>& entries, std::uint64_t now) {
    std::vector<TotpCode> rows;
    rows.reserve(entries.size());
    for (const TotpEntry& e : entries) {
        const std::uint32_t p = e.period == 0 ? default_period : e.period;
        auto code = totp_code(e.secret, e.digits, p, now);
        // The remaining time runs from p down to 1 and is never 0: with p = 30, now = 59 gives 1
        // and now = 60 gives 30.
        rows.push_back(
            {e.id, code ? std::move(*code) : placeholder(e.digits), static_cast<std::uint32_t>(p - now % p), p});
    }
    return rows;
}

}  // namespace orv::totp
