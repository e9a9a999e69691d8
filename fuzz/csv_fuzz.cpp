// CSV import: the whole text to entries.
#include "fuzz_input.hpp"
#include "vault/csv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)orv::vault::csv_entries(orv::fuzz::text_of(data, size));
    return 0;
}
