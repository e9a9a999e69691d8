// The JSON forms the page gets of the stores' records. The stores hand over
// records (under their lock, for the lists); only this layer writes them.
#pragma once

#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "totp/accounts.hpp"
#include "totp/codes.hpp"
#include "totp/entry.hpp"
#include "vault/breach.hpp"
#include "vault/entries.hpp"
#include "vault/entry.hpp"

namespace orv::app {

// The answers of list_entries and list_totp, written under the store's lock
// straight from its records.
Result<std::string, vault::VaultError> entry_list_text(vault::VaultState& state);
Result<std::string, totp::TotpError> totp_list_text(totp::TotpState& state);
// find_old's answer, written the same way: the old entries' ids and names.
Result<std::string, vault::VaultError> old_entries_text(vault::VaultState& state, std::int64_t months);

// list_entries: one array of every entry without its password (secret custom
// fields whole), appended to `out` with its room reserved up front.
void write_entry_list(std::string& out, const std::vector<vault::Entry>& entries);
// list_totp: one array of the accounts, never their secrets.
void write_totp_list(json::Writer& w, const std::vector<totp::TotpEntry>& entries);

void write_json(json::Writer& w, const vault::EntryRef& ref);
void write_json(json::Writer& w, const vault::PwnedCount& count);
void write_json(json::Writer& w, const totp::TotpCode& code);

// The size of a list row when none of its texts needs escaping, at most.
std::size_t list_row_plain_size(const vault::Entry& entry);

}  // namespace orv::app
