// The failure kind of every vault operation and the page's key for it.
#pragma once

#include <cstdint>
#include <string>

#include "common/result.hpp"
#include "store/error.hpp"

namespace orv::vault {

enum class VaultError : std::uint8_t {
    AlreadyExists = 0,
    NotFound = 1,
    Locked = 2,
    WrongPassword = 3,
    EntryNotFound = 4,
    GroupExists = 5,
    GroupNameEmpty = 6,
    NoRecovery = 7,
    Corrupt = 8,
    Io = 9,       // file access, serialising, or a poisoned state lock
    Crypto = 10,  // random source, key derivation or encryption
};

// "e.alreadyExists", ...; Io and Crypto are both "e.internal".
std::string vault_error_key(VaultError error);

// How an unwrap failure shows in the vault: Decrypt is WrongPassword, Kdf is
// Crypto, BadKeyLength is Corrupt.
inline VaultError vault_error_from(UnwrapError error) { return store::error_from<VaultError>(error); }

using orv::Done;

}  // namespace orv::vault
