// Creating, opening, closing and re-keying the authenticator store: the
// store core's lifecycle at the authenticator file's fixed place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "totp/error.hpp"
#include "totp/session.hpp"

namespace orv::totp {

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
Result<Done, TotpError> unlock_totp(TotpState& state, const std::filesystem::path& path,
                                    std::string_view password);
Result<Done, TotpError> unlock_totp_recovery(TotpState& state, const std::filesystem::path& path,
                                             std::string_view recovery);
// Drops the open store; does nothing when the lock is poisoned.
void lock_totp(TotpState& state);

Result<std::string, TotpError> setup_totp_recovery(TotpState& state, const std::filesystem::path& path);
Result<Done, TotpError> remove_totp_recovery(TotpState& state, const std::filesystem::path& path);
Result<Done, TotpError> reset_totp_master_password(TotpState& state, const std::filesystem::path& path,
                                                   std::string_view new_password);
Result<Done, TotpError> change_totp_master_password(TotpState& state, const std::filesystem::path& path,
                                                    std::string_view current, std::string_view new_password);

}  // namespace orv::totp
