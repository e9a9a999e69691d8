// The vault file (both layouts), its decrypted payload and the backup check.
#include "fuzz_input.hpp"
#include "vault/vault_backup.hpp"
#include "vault/vault_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv::vault;
    const std::string_view text = orv::fuzz::text_of(data, size);
    (void)peek_vault_version(text);
    if (auto v2 = parse_vault_file_v2(text)) (void)vault_file_fields_decode(*v2);
    if (auto v1 = parse_vault_file_v1(text)) (void)vault_file_fields_decode(*v1);
    (void)parse_vault_data(text);
    (void)is_valid_backup(text);
    return 0;
}
