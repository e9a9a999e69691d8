// A typed or linked authenticator secret: cleaning, Base32 and the code.
#include <cstring>

#include "common/base64.hpp"
#include "fuzz_input.hpp"
#include "totp/accounts.hpp"
#include "totp/codes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv::totp;
    if (size < 12) return 0;
    std::uint32_t digits, period;
    std::uint32_t now32;
    std::memcpy(&digits, data, 4);
    std::memcpy(&period, data + 4, 4);
    std::memcpy(&now32, data + 8, 4);
    const std::string_view secret = orv::fuzz::text_of(data + 12, size - 12);
    const std::string cleaned = clean_totp_secret(secret);
    auto bytes = base32_decode(cleaned);
    if (bytes && !bytes->empty()) {
        // Our own encoding of the bytes decodes to them again.
        auto again = base32_decode(orv::base32_encode(bytes->data(), bytes->size()));
        if (!again || *again != *bytes) __builtin_trap();
    }
    (void)totp_code(cleaned, digits % 12, period, std::uint64_t{now32} * 1000);
    return 0;
}
