// The breach range service's answer, read for one hash suffix.
#include "fuzz_input.hpp"
#include "vault/breach.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = orv::fuzz::split(orv::fuzz::text_of(data, size), '\n', 2);
    // The first line is the suffix looked up, the rest the answer.
    (void)orv::vault::count_in_range(parts[1], parts[0]);
    return 0;
}
