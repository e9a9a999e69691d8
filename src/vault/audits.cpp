/*
 * Judges the vault's passwords in three ways. The weak and duplicate audits take private rows from
 * audit_rows and work on them afterwards, so hashing does not hold up other users of the vault
 * state. The age audit needs no password text beyond an emptiness test, so it scans the entries in
 * place through visit_old. Pure functions over rows or entries do the judging, and the functions
 * taking a VaultState wrap them and pass its errors on.
 */
#include "vault/audits.hpp"

#include <cmath>
#include <limits>
#include <map>

#include "common/clock.hpp"
#include "crypto/sha1.hpp"

namespace orv::vault {

std::vector<AuditRow> entry_audit_rows(const std::vector<Entry>& entries) {
    std::vector<AuditRow> rows;
    rows.reserve(entries.size());
    for (const Entry& e : entries) rows.push_back({e.id, e.name, SecretString(std::string_view(e.password))});
    return rows;
}

std::size_t scalar_count(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte "é"
        // counts once.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

unsigned character_pool(std::string_view password) {
    bool lower = false, upper = false, digit = false, other = false;
    for (char c : password) {
        if (c >= 'a' && c <= 'z') {
            lower = true;
        } else if (c >= 'A' && c <= 'Z') {
            upper = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            // Takes in spaces, punctuation and each byte of a non-ASCII character.
            other = true;
        }
    }
    return (lower ? 26u : 0u) + (upper ? 26u : 0u) + (digit ? 10u : 0u) + (other ? 32u : 0u);
}

bool is_weak_password(std::string_view password) {
    if (password.empty()) return false;
    const std::size_t n = scalar_count(password);
    if (n < 8) return true;
    // A non-empty password has a pool of at least 10, so the logarithm is well defined. Eight
    // lower-case letters give about 4.70 x 8 = 37.6 bits and are weak; nine give 42.3 and pass.
    return std::log2(static_cast<double>(character_pool(password))) * static_cast<double>(n) < 40.0;
}

std::vector<EntryRef> weak_entries(std::vector<AuditRow> rows) {
    std::vector<EntryRef> weak;
    for (AuditRow& row : rows) {
        if (is_weak_password(row.password.view())) weak.push_back({std::move(row.id), std::move(row.name)});
        // Clears each password as soon as it is judged, rather than holding them all until the
        // vector dies.
        row.password = SecretString();
    }
    return weak;
}

std::vector<std::vector<EntryRef>> duplicate_groups(std::vector<AuditRow> rows) {
    // Digest to the group's index, so groups keep the order of first use.
    std::map<Sha1Digest, std::size_t> index_of;
    std::vector<std::vector<EntryRef>> lists;
    for (AuditRow& row : rows) {
        if (!row.password.empty()) {
            // lists.size() is the index the next new list will get, so the emplace_back below must
            // follow at once for a fresh digest. A known digest keeps its old index.
            auto [it, fresh] = index_of.try_emplace(sha1(row.password.view()), lists.size());
            if (fresh) lists.emplace_back();
            lists[it->second].push_back({std::move(row.id), std::move(row.name)});
        }
        row.password = SecretString();
    }
    std::vector<std::vector<EntryRef>> groups;
    for (auto& list : lists) {
        // Lists of one are passwords used once; they are dropped only now because a later row
        // could still have joined them.
        if (list.size() >= 2) groups.push_back(std::move(list));
    }
    return groups;
}

void visit_old_entries(const std::vector<Entry>& entries, std::int64_t months, std::int64_t now,
                       const std::function<void(const Entry&)>& visit) {
    if (months <= 0) return;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Dividing first avoids signed overflow in the product. For 6 months the span is 15,552,000
    // seconds; an entry exactly that old is not yet reported, one a second older is.
    const std::int64_t span = months > max / seconds_per_month ? max : months * seconds_per_month;
    for (const Entry& e : entries) {
        if (e.password.empty()) continue;
        // Entries without a recorded password change fall back to their general modification time.
        const std::int64_t reference = e.password_modified > 0 ? e.password_modified : e.modified;
        if (reference <= 0) continue;
        // now_seconds() is never negative and reference > 0: no overflow.
        if (now - reference > span) visit(e);
    }
}

std::vector<EntryRef> old_entry_refs(const std::vector<Entry>& entries, std::int64_t months, std::int64_t now) {
    std::vector<EntryRef> old;
    visit_old_entries(entries, months, now, [&](const Entry& e) { old.push_back({e.id, e.name}); });
    return old;
}

Result<std::vector<AuditRow>, VaultError> audit_rows(VaultState& state) {
    std::vector<AuditRow> rows;
    // The lambda copies the rows out because the vault reference is only good during inspect.
    auto done = state.inspect([&](const OpenVault& v) { rows = entry_audit_rows(v.entries); });
    if (!done) return Err{done.error()};
    return rows;
}

Result<std::vector<EntryRef>, VaultError> find_weak(VaultState& state) {
    auto rows = audit_rows(state);
    if (!rows) return Err{rows.error()};
    return weak_entries(std::move(rows).value());
}

Result<std::vector<std::vector<EntryRef>>, VaultError> find_duplicates(VaultState& state) {
    auto rows = audit_rows(state);
    if (!rows) return Err{rows.error()};
    return duplicate_groups(std::move(rows).value());
}

Result<std::vector<EntryRef>, VaultError> find_old(VaultState& state, std::int64_t months) {
    std::vector<EntryRef> old;
    // Only the id and name leave the visitor, so no password copy is made that would need wiping.
    auto done = visit_old(state, months, [&](const Entry& e) { old.push_back({e.id, e.name}); });
    if (!done) return Err{done.error()};
    return old;
}

Result<Done, VaultError> visit_old(VaultState& state, std::int64_t months,
                                   const std::function<void(const Entry&)>& visit) {
    // The clock is read inside the callback, so time spent waiting for the state does not make the
    // ages stale. The entries belong to the open vault, so `visit` must not keep references to
    // them.
    return state.inspect([&](const OpenVault& v) { visit_old_entries(v.entries, months, now_seconds(), visit); });
}

}  // namespace orv::vault
