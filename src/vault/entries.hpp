// Reading and changing the entries of the open vault one by one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.hpp"
#include "common/result.hpp"
#include "vault/entry.hpp"
#include "vault/vault_state.hpp"

namespace orv::vault {

// One place of a reordering request: the entry named by id and its group.
struct EntryOrder {
    std::string id;
    std::string group;
};

const record::Shape& record_shape(record::Tag<EntryOrder>);

// Entries are named by the first one in stored order with that id, byte for byte.
// Runs `visit` on the stored entries, in order, under the state lock: a list
// is written straight from them, with no copy in between. Io or Locked.
Result<Done, VaultError> visit_entries(VaultState& state,
                                       const std::function<void(const std::vector<Entry>&)>& visit);
Result<std::string, VaultError> entry_password(VaultState& state, std::string_view id);

// `contents` gives name, username, password, url, note, group, kind and
// fields, stored as received; the id, times and favourite flag are the
// operation's. Crypto when no id can be drawn (checked before the vault).
Result<std::string, VaultError> add_entry(VaultState& state, const VaultLocator& where, Entry contents);
// Keeps id, place and favourite; password_modified moves only when the
// password text differs.
Result<Done, VaultError> update_entry(VaultState& state, const VaultLocator& where, std::string_view id,
                                      Entry contents);
Result<Done, VaultError> delete_entry(VaultState& state, const VaultLocator& where, std::string_view id);
// The new flag; neither time changes.
Result<bool, VaultError> toggle_favorite(VaultState& state, const VaultLocator& where, std::string_view id);
// Stamps both times even when the text is unchanged.
Result<Done, VaultError> set_password(VaultState& state, const VaultLocator& where, std::string_view id,
                                      std::string password);

// The named entries first, in request order, each taking its element's
// group; ids already placed or matching no entry are skipped. Every other
// entry follows in its previous order with its group unchanged, including
// entries whose id several entries share (a restored file may repeat one),
// since an id cannot say which of them is meant. No entry is ever lost.
std::vector<Entry> reordered_entries(std::vector<Entry> entries, const std::vector<EntryOrder>& order);
Result<Done, VaultError> reorder_entries(VaultState& state, const VaultLocator& where,
                                         const std::vector<EntryOrder>& order);

}  // namespace orv::vault
