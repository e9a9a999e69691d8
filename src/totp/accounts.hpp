// The accounts of the open store and their current codes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "totp/codes.hpp"
#include "totp/entry.hpp"
#include "totp/lifecycle.hpp"
#include "totp/session.hpp"

namespace orv::totp {

// An account as the add dialog sends it.
struct NewAccount {
    std::string label;
    std::string issuer;
    WipedString secret;
    std::uint32_t digits = 0;  // 0: 6
    std::uint32_t period = 0;  // 0: 30
};

// Drops every Unicode white-space character and every "-".
std::string clean_totp_secret(std::string_view secret);

// Appends the account and writes the file; answers its new id. The secret
// is cleaned and upper-cased; one that is not Base32 of at least one byte,
// or a `digits` above 9, is InvalidSecret, checked before the lock.
Result<std::string, TotpError> add_totp(TotpState& state, const std::filesystem::path& path, NewAccount input);
// Removes the first account with this id (byte for byte) and writes the file.
Result<Done, TotpError> delete_totp(TotpState& state, const std::filesystem::path& path, std::string_view id);
// Runs `visit` on the stored accounts, in order, under the state lock. Io or Locked.
Result<Done, TotpError> visit_totp(TotpState& state,
                                   const std::function<void(const std::vector<TotpEntry>&)>& visit);
// The codes at the current time, read once under the lock.
Result<std::vector<TotpCode>, TotpError> totp_codes(TotpState& state);

}  // namespace orv::totp
