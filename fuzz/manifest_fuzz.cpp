// The update manifest.
#include "app/update/manifest.hpp"
#include "fuzz_input.hpp"

// Feeds the input bytes as text to the manifest parser and the RFC 3339 check, ignoring both
// results.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = orv::fuzz::text_of(data, size);
    (void)orv::app::parse_manifest(text);
    (void)orv::app::is_rfc3339(text);
    return 0;
}
