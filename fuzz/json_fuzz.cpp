// The strict JSON reader, in both of its modes.
#include "common/json.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = orv::fuzz::text_of(data, size);
    std::string error;
    auto strict = orv::json::parse(text, &error);
    auto lenient = orv::json::parse_for_records(text);
    // Whatever the strict reader takes, the record reader takes too.
    if (strict && !lenient) __builtin_trap();
    if (strict) orv::json::wipe(*strict);
    return 0;
}
