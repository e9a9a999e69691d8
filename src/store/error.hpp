// The failure kinds every encrypted store shares. Each store keeps its own
// numbered enum (its page keys differ); the lifecycle needs only these names.
#pragma once

#include "crypto/keys.hpp"

namespace orv::store {

template <class E>
concept StoreErrorKind = requires {
    E::AlreadyExists;
    E::NotFound;
    E::Locked;
    E::WrongPassword;
    E::NoRecovery;
    E::Corrupt;
    E::Io;      // file access, serialising, or a poisoned state lock
    E::Crypto;  // random source, key derivation or encryption
};

// How an unwrap failure shows in a store: Decrypt is WrongPassword, Kdf is
// Crypto, BadKeyLength is Corrupt.
template <StoreErrorKind E>
constexpr E error_from(UnwrapError error) {
    switch (error) {
    case UnwrapError::Decrypt: return E::WrongPassword;
    case UnwrapError::Kdf: return E::Crypto;
    case UnwrapError::BadKeyLength: return E::Corrupt;
    }
    return E::Crypto;
}

}  // namespace orv::store
