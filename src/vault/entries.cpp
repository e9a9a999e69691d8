/*
 * Reads and edits the entries of the open vault, using VaultState::inspect for reads and
 * VaultState::modify for writes. A write changes the list in memory, tells vault.cache which
 * places are affected, and returns an Undo holding just what is needed to put the list back. Edits
 * of a single entry in place share change_entry; adding, deleting and reordering build their own
 * undo. The undo steps address entries by position, so they rely on the list still having the
 * layout their change left.
 */
#include "vault/entries.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "common/clock.hpp"
#include "common/record_id.hpp"
#include "common/same_text.hpp"
#include "vault/entry_ids.hpp"
#include "vault/permutation.hpp"

namespace orv::vault {

namespace {

constexpr std::array entry_order_fields{
    record::required<&EntryOrder::id>("id"),
    record::required<&EntryOrder::group>("group"),
};
constexpr auto entry_order_shape = record::make_shape("EntryOrder", entry_order_fields);

// Returns end() when nothing matches, since callers need an iterator to compute an index or erase;
// the const overload returns a null pointer instead.
std::vector<Entry>::iterator find_entry(std::vector<Entry>& entries, std::string_view id) {
    return std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return same_text(e.id, id); });
}

const Entry* find_entry(const std::vector<Entry>& entries, std::string_view id) {
    auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return same_text(e.id, id); });
    return it == entries.end() ? nullptr : &*it;
}

// Runs `change` on the entry named `id` under the pattern of VaultState::modify;
// the entry's copy taken beforehand is put back when the write fails.
Result<Done, VaultError> change_entry(VaultState& state, const VaultLocator& where, std::string_view id,
                                      const std::function<void(Entry&)>& change) {
    return state.modify(where, [&](OpenVault& vault) -> Result<Undo, VaultError> {
        auto it = find_entry(vault.entries, id);
        if (it == vault.entries.end()) return Err{VaultError::EntryNotFound};
        const auto index = static_cast<std::size_t>(it - vault.entries.begin());
        // Copied before the change, because `change` may overwrite or move any part of the entry.
        Entry kept = *it;
        change(*it);
        vault.cache.changed(index);
        return Undo([index, kept = std::move(kept)](OpenVault& v) mutable { v.entries[index] = std::move(kept); });
    });
}

// Pairs a write's outcome with the value to report. If the write failed the value is dropped, so a
// caller is not handed, say, the id of an entry that was not stored.
template <class T>
Result<T, VaultError> with(Result<Done, VaultError> done, T value) {
    if (!done) return Err{done.error()};
    return value;
}

}  // namespace

const record::Shape& record_shape(record::Tag<EntryOrder>) { return entry_order_shape; }

Result<Done, VaultError> visit_entries(VaultState& state,
                                       const std::function<void(const std::vector<Entry>&)>& visit) {
    return state.inspect([&](const OpenVault& vault) { visit(vault.entries); });
}

Result<std::string, VaultError> entry_password(VaultState& state, std::string_view id) {
    std::optional<std::string> password;
    auto done = state.inspect([&](const OpenVault& vault) {
        // The text is copied while inspect runs; a pointer to the entry kept beyond that could
        // dangle once the list changes.
        if (const Entry* e = find_entry(vault.entries, id)) password = e->password;
    });
    if (!done) return Err{done.error()};
    // An unset optional means no entry matched, which keeps a missing entry apart from one whose
    // password is empty.
    if (!password) return Err{VaultError::EntryNotFound};
    return std::move(*password);
}

Result<std::string, VaultError> add_entry(VaultState& state, const VaultLocator& where, Entry contents) {
    auto id = new_record_id();
    if (!id) return Err{VaultError::Crypto};
    auto done = state.modify(where, [&](OpenVault& vault) -> Result<Undo, VaultError> {
        Entry entry = std::move(contents);
        // Copied rather than moved, because the id is returned after the write.
        entry.id = *id;
        entry.modified = now_seconds();
        entry.password_modified = now_seconds();
        entry.favorite = false;
        vault.entries.push_back(std::move(entry));
        vault.cache.appended(1);
        // The added entry is the last one, so removing the last one is enough.
        return Undo([](OpenVault& v) { v.entries.pop_back(); });
    });
    return with(done, std::move(*id));
}

Result<Done, VaultError> update_entry(VaultState& state, const VaultLocator& where, std::string_view id,
                                      Entry contents) {
    return change_entry(state, where, id, [&](Entry& e) {
        // Compared first: take_editable moves the new password out of `contents` and over the old
        // one, after which the two can no longer be told apart.
        if (contents.password != e.password) e.password_modified = now_seconds();
        e.take_editable(contents);
        e.modified = now_seconds();
    });
}

Result<Done, VaultError> delete_entry(VaultState& state, const VaultLocator& where, std::string_view id) {
    return state.modify(where, [&](OpenVault& vault) -> Result<Undo, VaultError> {
        auto it = find_entry(vault.entries, id);
        if (it == vault.entries.end()) return Err{VaultError::EntryNotFound};
        // Taken before erase, which invalidates the iterator; both the cache and the undo need the
        // old position.
        const auto index = it - vault.entries.begin();
        Entry removed = std::move(*it);
        vault.entries.erase(it);
        vault.cache.erased(static_cast<std::size_t>(index));
        return Undo([index, removed = std::move(removed)](OpenVault& v) mutable {
            v.entries.insert(v.entries.begin() + index, std::move(removed));
        });
    });
}

Result<bool, VaultError> toggle_favorite(VaultState& state, const VaultLocator& where, std::string_view id) {
    bool now_favorite = false;
    auto done = change_entry(state, where, id, [&](Entry& e) {
        e.favorite = !e.favorite;
        now_favorite = e.favorite;
    });
    return with(done, now_favorite);
}

Result<Done, VaultError> set_password(VaultState& state, const VaultLocator& where, std::string_view id,
                                      std::string password) {
    return change_entry(state, where, id, [&](Entry& e) {
        e.password = std::move(password);
        e.modified = now_seconds();
        e.password_modified = now_seconds();
    });
}

namespace {

// Where each entry goes: the old index of the entry at each new place. Sets
// the named entries' groups; `previous` (optional) gets the old group of
// every entry whose group changed, by old index.
std::vector<std::size_t> place_entries(std::vector<Entry>& entries, const std::vector<EntryOrder>& order,
                                       std::vector<std::pair<std::size_t, std::string>>* previous) {
    // A shared id finds no entry.
    EntryIds by_id(entries);
    // Marks entries already in the sequence, by old index. It makes the first mention of an id
    // decide its place and group, and lets the last loop find those not mentioned.
    std::vector<bool> placed(entries.size(), false);
    std::vector<std::size_t> sequence;
    sequence.reserve(entries.size());
    for (const EntryOrder& place : order) {
        const auto index = by_id.find(place.id);
        if (!index || placed[*index]) continue;
        placed[*index] = true;
        // Changing groups here does not disturb by_id, which looks entries up by id alone.
        std::string& group = entries[*index].group;
        if (!same_text(group, place.group)) {
            if (previous != nullptr) previous->emplace_back(*index, group);
            group = place.group;
        }
        sequence.push_back(*index);
    }
    // Completes the sequence so that it holds each old index once. For entries A, B, C and a
    // request naming only C, the result is 2, 0, 1.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!placed[i]) sequence.push_back(i);
    }
    return sequence;
}

}  // namespace

std::vector<Entry> reordered_entries(std::vector<Entry> entries, const std::vector<EntryOrder>& order) {
    // The list is this function's own copy, so there is nothing to undo and no old groups are
    // collected.
    const auto sequence = place_entries(entries, order, nullptr);
    permute(entries, sequence);
    return entries;
}

Result<Done, VaultError> reorder_entries(VaultState& state, const VaultLocator& where,
                                         const std::vector<EntryOrder>& order) {
    return state.modify(where, [&](OpenVault& vault) -> Result<Undo, VaultError> {
        // The undo keeps the old places and the changed groups, not a copy of every entry.
        std::vector<std::pair<std::size_t, std::string>> previous;
        const auto sequence = place_entries(vault.entries, order, &previous);
        permute(vault.entries, sequence);
        // Maps an old index to its new place: for the sequence 2, 0, 1 it is 1, 2, 0. `previous`
        // is keyed by old index, so if C changed group, back[2] = 0 names its place now. The cache
        // is permuted first because those calls use the new places.
        auto back = inverse(sequence);
        vault.cache.permuted(sequence);
        for (const auto& [index, group] : previous) vault.cache.changed(back[index]);
        return Undo([back = std::move(back), previous = std::move(previous)](OpenVault& v) mutable {
            // Entries go back to their old places before the groups are restored, since `previous`
            // holds old indexes; the other way round, groups would land on the wrong entries.
            permute(v.entries, back);
            for (auto& [index, group] : previous) v.entries[index].group = std::move(group);
        });
    });
}

}  // namespace orv::vault
