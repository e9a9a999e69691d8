// The failure kinds of the authenticator store and the keys the page sees.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/error.hpp"

namespace orv::totp {

enum class TotpError : std::uint8_t {
    AlreadyExists = 0,
    NotFound = 1,
    Locked = 2,
    WrongPassword = 3,
    EntryNotFound = 4,
    InvalidSecret = 5,
    NoRecovery = 6,
    Corrupt = 7,
    Io = 8,      // file access, poisoned lock
    Crypto = 9,  // random source, key derivation, encryption
};

std::string_view totp_error_key(TotpError error);

inline TotpError from_unwrap_error(UnwrapError error) { return store::error_from<TotpError>(error); }

}  // namespace orv::totp
