// The authenticator file (both layouts) and its decrypted payload.
#include "fuzz_input.hpp"
#include "totp/file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv::totp;
    const std::string_view text = orv::fuzz::text_of(data, size);
    (void)peek_totp_version(text);
    (void)parse_totp_file_v1(text);
    (void)parse_totp_file_v2(text);
    if (auto payload = parse_totp_data(text)) {
        // A payload we read is one we can write and read again.
        if (!parse_totp_data(serialize_totp_data(payload->entries))) __builtin_trap();
    }
    return 0;
}
