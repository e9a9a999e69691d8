// The downloaded update package: the ZIP check and the unpacking of its one file.
#include "app/update/package.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv::app;
    const std::string_view bytes = orv::fuzz::text_of(data, size);
    if (!is_zip(bytes)) return 0;
    if (auto file = unzip_package(bytes, 1 << 20)) (void)safe_entry_name(file->name);
    return 0;
}
