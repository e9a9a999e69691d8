#include "common/base64.hpp"

#include <sodium.h>

#include "common/secret.hpp"

namespace orv {

namespace {

std::string bin2base64(const std::uint8_t* data, std::size_t size, int variant) {
    // The encoded length counts the terminating NUL that libsodium writes.
    std::string out(sodium_base64_ENCODED_LEN(size, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, variant);
    out.pop_back();
    return out;
}

}  // namespace

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    return bin2base64(data, size, sodium_base64_VARIANT_ORIGINAL);
}

std::string base64url_encode(const std::uint8_t* data, std::size_t size) {
    return bin2base64(data, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    // Padding is mandatory, so only whole groups of four can be valid.
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    std::size_t len = 0;
    // No ignore set and no end pointer: libsodium then refuses any byte
    // outside the alphabet, wrong padding, non-zero leftover bits and
    // anything after the last group.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        wipe(out);  // a rejected text may still have been partly decoded
        return std::nullopt;
    }
    out.resize(len);
    return out;
}

std::string base32_encode(const std::uint8_t* data, std::size_t size) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    out.reserve((size * 8 + 4) / 5);
    unsigned acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        acc = (acc << 8) | data[i];
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.push_back(alphabet[(acc >> bits) & 31]);
        }
    }
    if (bits > 0) out.push_back(alphabet[(acc << (5 - bits)) & 31]);
    return out;
}

}  // namespace orv
