/*
 * Turns a vault failure into the fixed key the page looks up, by one switch that holds no state.
 */
#include "vault/vault_error.hpp"

namespace orv::vault {

std::string vault_error_key(VaultError error) {
    switch (error) {
    case VaultError::AlreadyExists: return "e.alreadyExists";
    case VaultError::NotFound: return "e.notFound";
    case VaultError::Locked: return "e.locked";
    case VaultError::WrongPassword: return "e.wrongPassword";
    case VaultError::EntryNotFound: return "e.entryNotFound";
    case VaultError::GroupExists: return "e.groupExists";
    case VaultError::GroupNameEmpty: return "e.groupNameEmpty";
    case VaultError::NoRecovery: return "e.noRecovery";
    case VaultError::Corrupt: return "e.corrupt";
    case VaultError::Io:
    case VaultError::Crypto: return "e.internal";
    }
    // Reached only by a value outside the enum, such as 11 cast to it.
    return "e.internal";
}

}  // namespace orv::vault
