/*
 * Turns the failure kinds of the vault, the authenticator, the generators, the breach check and
 * the CSV reader into the keys the page shows texts for. Each function is a pure choice with no
 * state, and the views it returns point at string literals, so they stay valid for the whole run.
 */
#include "app/error_keys.hpp"

namespace orv::app {

std::string_view vault_error_key(vault::VaultError error) {
    using vault::VaultError;
    // There is no default, so a compiler can warn about a kind added later; until it gets a case
    // it ends as "e.internal".
    switch (error) {
    case VaultError::AlreadyExists: return errors::already_exists;
    case VaultError::NotFound: return errors::not_found;
    case VaultError::Locked: return errors::locked;
    case VaultError::WrongPassword: return errors::wrong_password;
    case VaultError::EntryNotFound: return errors::entry_not_found;
    case VaultError::GroupExists: return errors::group_exists;
    case VaultError::GroupNameEmpty: return errors::group_name_empty;
    case VaultError::NoRecovery: return errors::no_recovery;
    case VaultError::Corrupt: return errors::corrupt;
    case VaultError::Io:
    case VaultError::Crypto: break;
    }
    return errors::internal;
}

std::string_view totp_error_key(totp::TotpError error) {
    using totp::TotpError;
    // WrongPassword, EntryNotFound and NoRecovery share the vault's keys. AlreadyExists, NotFound,
    // Locked and Corrupt have their own.
    switch (error) {
    case TotpError::AlreadyExists: return errors::totp_exists;
    case TotpError::NotFound: return errors::totp_not_found;
    case TotpError::Locked: return errors::totp_locked;
    case TotpError::WrongPassword: return errors::wrong_password;
    case TotpError::EntryNotFound: return errors::entry_not_found;
    case TotpError::InvalidSecret: return errors::invalid_secret;
    case TotpError::NoRecovery: return errors::no_recovery;
    case TotpError::Corrupt: return errors::totp_corrupt;
    case TotpError::Io:
    case TotpError::Crypto: break;
    }
    return errors::internal;
}

std::string_view generator_error_key(vault::GeneratorError error) {
    switch (error) {
    case vault::GeneratorError::NoCharset: return errors::gen_charset;
    case vault::GeneratorError::BadLength: return errors::gen_length;
    case vault::GeneratorError::Random: break;
    }
    return errors::internal;
}

std::string_view breach_error_key(vault::BreachError error) {
    // Any kind other than Failed gives "e.hibpUnreadable", so a kind added later would silently
    // take that key.
    return error == vault::BreachError::Failed ? errors::hibp_failed : errors::hibp_unreadable;
}

std::string_view csv_error_key(vault::CsvError error) {
    // Likewise, anything but Invalid is reported as "e.csvEmpty".
    return error == vault::CsvError::Invalid ? errors::csv_invalid : errors::csv_empty;
}

}  // namespace orv::app
