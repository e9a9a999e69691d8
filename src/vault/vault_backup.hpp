// Restoring the vault file from a backup copy.
#pragma once

#include <string_view>

#include "vault/vault_state.hpp"

namespace orv::vault {

// A complete version-1 or version-2 vault file whose every stored Base64
// field decodes. Checked whole before anything is replaced.
bool is_valid_backup(std::string_view bytes);

// Puts `bytes` in place of the vault file atomically, under the file's write
// lock, then locks the vault. Io when the location, the folder or the write
// fails; the old file and an open vault then stay as they were.
Result<Done, VaultError> restore_vault_file(VaultState& state, const VaultLocator& where, std::string_view bytes);

}  // namespace orv::vault
