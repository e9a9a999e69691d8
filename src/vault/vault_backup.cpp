/*
 * Checks a backup in memory and puts it in place of the vault file. restore_vault_file does not
 * run is_valid_backup itself, so a caller checks the bytes first. The write happens under the file
 * lock, and the open vault is dropped only after it succeeds.
 */
#include "vault/vault_backup.hpp"

#include "common/atomic_file.hpp"
#include "crypto/kdf.hpp"
#include "vault/vault_file.hpp"

namespace orv::vault {

namespace {

// A cost that unlock would refuse makes the backup unreadable too.
template <class File>
bool readable(const File& file) {
    return kdf_params_ok({file.kdf_mem_kib, file.kdf_iterations, file.kdf_parallelism}) &&
           vault_file_fields_decode(file);
}

}  // namespace

bool is_valid_backup(std::string_view bytes) {
    const auto version = peek_vault_version(bytes);
    if (!version) return false;
    if (version.value() == 2) {
        const auto file = parse_vault_file_v2(bytes);
        return file && readable(*file);
    }
    if (version.value() == 1) {
        const auto file = parse_vault_file_v1(bytes);
        return file && readable(*file);
    }
    return false;
}

Result<Done, VaultError> restore_vault_file(VaultState& state, const VaultLocator& where, std::string_view bytes) {
    {
        auto file = state.hold_file();
        const auto path = where();
        if (!path) return Err{VaultError::Io};
        AtomicWriteOptions options;
        options.fallback_name = vault_fallback_name;
        if (write_file_atomic(*path, bytes, options) != AtomicWrite::Ok) return Err{VaultError::Io};
    }
    // What is open came from the replaced file, and its next modify would write it over the
    // restored one.
    state.lock();
    return Done{};
}

}  // namespace orv::vault
