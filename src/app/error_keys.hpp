// The error keys the page gets, in one table, and the one mapping of each
// operation's failure kinds onto them. The page has a text for each.
#pragma once

#include <array>
#include <string_view>

#include "totp/error.hpp"
#include "vault/breach.hpp"
#include "vault/csv.hpp"
#include "vault/generators.hpp"
#include "vault/vault_error.hpp"

namespace orv::app::errors {

// The strings go to the page as they stand, so a changed spelling must be changed in the page's
// texts too. The C++ names can be changed freely.
inline constexpr std::string_view already_exists = "e.alreadyExists";
inline constexpr std::string_view not_found = "e.notFound";
inline constexpr std::string_view locked = "e.locked";
// Shared by the vault and the authenticator, as are entry_not_found and no_recovery.
inline constexpr std::string_view wrong_password = "e.wrongPassword";
inline constexpr std::string_view entry_not_found = "e.entryNotFound";
inline constexpr std::string_view group_exists = "e.groupExists";
inline constexpr std::string_view group_name_empty = "e.groupNameEmpty";
inline constexpr std::string_view no_recovery = "e.noRecovery";
inline constexpr std::string_view corrupt = "e.corrupt";
// The general key for failures without a more exact one, such as a data folder that cannot be
// determined.
inline constexpr std::string_view internal = "e.internal";
inline constexpr std::string_view totp_exists = "e.totpExists";
inline constexpr std::string_view totp_not_found = "e.totpNotFound";
inline constexpr std::string_view totp_locked = "e.totpLocked";
inline constexpr std::string_view totp_corrupt = "e.totpCorrupt";
inline constexpr std::string_view invalid_secret = "e.invalidSecret";
inline constexpr std::string_view gen_charset = "e.genCharset";
inline constexpr std::string_view gen_length = "e.genLength";
// No mapping below returns this one; regenerate_password answers it directly.
inline constexpr std::string_view gen_failed = "e.genFailed";
inline constexpr std::string_view hibp_failed = "e.hibpFailed";
inline constexpr std::string_view hibp_unreadable = "e.hibpUnreadable";
inline constexpr std::string_view csv_invalid = "e.csvInvalid";
inline constexpr std::string_view csv_empty = "e.csvEmpty";
// From here to the end the keys belong to no failure enum below; code that needs one names it
// directly.
inline constexpr std::string_view copy_failed = "e.copyFailed";
inline constexpr std::string_view bad_backup = "e.badBackup";
inline constexpr std::string_view vault_at_location = "e.vaultAtLocation";
inline constexpr std::string_view update_check = "e.updateCheck";
inline constexpr std::string_view update_none = "e.updateNone";
inline constexpr std::string_view update_install = "e.updateInstall";

// Kept by hand: a new key compiles without being listed here, so add it in both places. The size
// is deduced from the list, now 28, one for each constant above.
inline constexpr std::array all = {
    already_exists, not_found,   locked,     wrong_password,    entry_not_found, group_exists,    group_name_empty,
    no_recovery,    corrupt,     internal,   totp_exists,       totp_not_found,  totp_locked,     totp_corrupt,
    invalid_secret, gen_charset, gen_length, gen_failed,        hibp_failed,     hibp_unreadable, csv_invalid,
    csv_empty,      copy_failed, bad_backup, vault_at_location, update_check,    update_none,     update_install,
};

}  // namespace orv::app::errors

namespace orv::app {

// Io and Crypto are "e.internal" in every mapping.
std::string_view vault_error_key(vault::VaultError error);
// Same scheme as for the vault, but with separate keys where the page must tell the two stores
// apart.
std::string_view totp_error_key(totp::TotpError error);
// Only NoCharset and BadLength get their own keys, since the user can mend those by changing the
// options.
std::string_view generator_error_key(vault::GeneratorError error);
std::string_view breach_error_key(vault::BreachError error);
std::string_view csv_error_key(vault::CsvError error);

}  // namespace orv::app
