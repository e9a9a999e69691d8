#include "crypto/recovery.hpp"

#include <array>
#include <cstdint>

#include "common/base64.hpp"
#include "common/random.hpp"
#include "common/secret.hpp"

namespace orv {

std::optional<std::string> new_recovery_code() {
    std::array<std::uint8_t, 20> raw{};
    bool ok = random_bytes(raw.data(), raw.size());
    std::string plain = ok ? base32_encode(raw.data(), raw.size()) : std::string();
    wipe_bytes(raw.data(), raw.size());
    if (!ok) return std::nullopt;

    std::string code;
    code.reserve(plain.size() + plain.size() / 4);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && i % 4 == 0) code.push_back('-');
        code.push_back(plain[i]);
    }
    wipe(plain);
    return code;
}

SecretString normalize_recovery_code(std::string_view text) {
    // Room for a code's 32 characters; longer input grows without leaving copies.
    SecretString out = SecretString::locked(32);
    // Byte-wise ASCII tests: bytes of multi-byte UTF-8 are never in these ranges.
    for (char c : text) {
        if (c >= 'a' && c <= 'z') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace orv
