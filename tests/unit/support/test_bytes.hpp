// Small conversions shared by the crypto tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::test {

// Expects lowercase digits, as to_hex writes them: "a5" gives 10 << 4 | 5, which is 165.
inline std::vector<std::uint8_t> from_hex(std::string_view hex) {
    auto nibble = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
        return static_cast<std::uint8_t>(c - 'a' + 10);
    };
    std::vector<std::uint8_t> out;
    // Stops before an unpaired last digit, so "abc" gives the single byte 0xab.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    }
    return out;
}

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        // High half first: 0xa5 picks digits[10] and then digits[5].
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> filled(std::size_t n, std::uint8_t value) {
    return std::vector<std::uint8_t>(n, value);
}

// Bytes that differ from their neighbours, so a piece sealed or decrypted
// at the wrong offset shows.
inline std::vector<std::uint8_t> patterned(std::size_t n) {
    std::vector<std::uint8_t> m(n);
    // The product alone repeats every 256 bytes; adding i >> 8 shifts each following block. Index
    // 0 gives 0, while index 256 gives 1.
    for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
    return m;
}

}  // namespace orv::test
