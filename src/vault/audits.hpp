// The health audits: weak, reused and old passwords.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "common/secret.hpp"
#include "vault/entry.hpp"
#include "vault/vault_state.hpp"

namespace orv::vault {

// An audit's private copy of one entry; the password copy is wiped when
// the row goes away.
struct AuditRow {
    std::string id;
    std::string name;
    SecretString password;
};

std::vector<AuditRow> entry_audit_rows(const std::vector<Entry>& entries);

// Characters of valid UTF-8 text counted as Unicode scalar values.
std::size_t scalar_count(std::string_view utf8);

// 26 per ASCII letter case present, 10 for ASCII digits, 32 for anything else.
unsigned character_pool(std::string_view password);

// Fewer than 8 characters, or under 40 bits as log2(pool) x length. The
// empty password is never weak.
bool is_weak_password(std::string_view password);

// Each function consumes its rows, so every password copy is wiped on return.
std::vector<EntryRef> weak_entries(std::vector<AuditRow> rows);

// Groups of two or more entries with byte-equal non-empty passwords (by
// SHA-1), members in stored order, groups in the order of their first member.
std::vector<std::vector<EntryRef>> duplicate_groups(std::vector<AuditRow> rows);

// 30 days of 86,400 seconds.
inline constexpr std::int64_t seconds_per_month = 2'592'000;

// Entries with a non-empty password whose reference time (password_modified,
// else modified; neither set: skipped) lies more than `months` x 30 days
// before `now`. A period of 0 or less gives nothing; one too large for 64
// bits saturates and finds nothing either.
std::vector<EntryRef> old_entry_refs(const std::vector<Entry>& entries, std::int64_t months, std::int64_t now);
// The same entries, each handed to `visit` in stored order.
void visit_old_entries(const std::vector<Entry>& entries, std::int64_t months, std::int64_t now,
                       const std::function<void(const Entry&)>& visit);

// The rows are copied under the state lock; the weak and duplicate audits
// judge and hash them after it is released. Io (poisoned) or Locked.
Result<std::vector<AuditRow>, VaultError> audit_rows(VaultState& state);
Result<std::vector<EntryRef>, VaultError> find_weak(VaultState& state);
Result<std::vector<std::vector<EntryRef>>, VaultError> find_duplicates(VaultState& state);
// Scans under the lock and copies no password; the lock is checked before `months`.
Result<std::vector<EntryRef>, VaultError> find_old(VaultState& state, std::int64_t months);
// The same scan, `visit` run on each old entry under the lock (an answer is
// written straight from them).
Result<Done, VaultError> visit_old(VaultState& state, std::int64_t months,
                                   const std::function<void(const Entry&)>& visit);

}  // namespace orv::vault
