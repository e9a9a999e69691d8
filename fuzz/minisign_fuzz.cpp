// minisign public keys and signatures, and the check of one over data.
#include "app/update/minisign.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv::app;
    // key file, signature file and signed data, separated by NUL bytes.
    const auto parts = orv::fuzz::split(orv::fuzz::text_of(data, size), '\0', 3);
    auto key = parse_minisign_key(parts[0]);
    auto sig = parse_minisign_signature(parts[1]);
    (void)parse_minisign_key(parts[1]);
    (void)parse_minisign_signature(parts[0]);
    if (key && sig) (void)verify_minisign(*key, *sig, parts[2]);
    return 0;
}
