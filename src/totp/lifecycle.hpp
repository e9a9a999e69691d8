// Creating, opening, closing and re-keying the authenticator store.
//
// The opening operations (create, unlock with its migration of layout 1,
// recovery unlock) read, derive and write without the state's lock and take
// it only to install the new store. The operations on an open store hold it
// from the check for an open store to the end of the write.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "common/secret.hpp"
#include "totp/error.hpp"
#include "totp/file.hpp"
#include "totp/session.hpp"

namespace orv::totp {

// Failure or nothing.
using Status = std::optional<TotpError>;

bool totp_exists(const std::filesystem::path& path);
// Whether the file holds a non-empty "rec_wrap" text; false when it cannot
// be read or is not JSON. Never opens the store.
bool totp_has_recovery(const std::filesystem::path& path);
// Whether the open store holds a recovery wrap; false when locked or poisoned.
bool has_totp_recovery(TotpState& state);

// A new empty store at `path`, never replacing a file. Answers the recovery
// code ("AAAA-BBBB-...") when asked for one, else nullopt.
Result<std::optional<std::string>, TotpError> create_totp(TotpState& state, const std::filesystem::path& path,
                                                          std::string_view password, bool with_recovery);
// Opens layout 2, or layout 1 and rewrites it as layout 2.
Status unlock_totp(TotpState& state, const std::filesystem::path& path, std::string_view password);
Status unlock_totp_recovery(TotpState& state, const std::filesystem::path& path, std::string_view recovery);
// Drops the open store; does nothing when the lock is poisoned.
void lock_totp(TotpState& state);

Result<std::string, TotpError> setup_totp_recovery(TotpState& state, const std::filesystem::path& path);
Status remove_totp_recovery(TotpState& state, const std::filesystem::path& path);
Status reset_totp_master_password(TotpState& state, const std::filesystem::path& path,
                                  std::string_view new_password);
Status change_totp_master_password(TotpState& state, const std::filesystem::path& path,
                                   std::string_view current, std::string_view new_password);

// The open store of a parsed layout-2 file under its unwrapped key. `key`
// is wiped on every path; the store keeps its own copy.
Result<TotpSession, TotpError> open_totp_data(const TotpFileV2& file, SecretBytes& key);

}  // namespace orv::totp
