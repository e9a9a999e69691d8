/*
 * Reads and edits the group list, the pinned groups and the group named in each entry. The reads
 * copy a list out through inspect; the edits run as callbacks inside modify and hand back an Undo
 * that puts back what they replaced, or an error. An edit also tells the text cache which entries
 * it touched, because a change that says nothing has every text serialised again.
 */
#include "vault/groups.hpp"

#include <algorithm>
#include <unordered_set>

namespace orv::vault {

namespace {

// Length of the Unicode White_Space character that starts `s`, or 0.
std::size_t white_space_prefix(std::string_view s) {
    // Reads past the end as 0, which matches no case below, so a sequence cut short counts as no
    // white space.
    const auto b = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    const unsigned c0 = b(0);
    if ((c0 >= 0x09 && c0 <= 0x0D) || c0 == 0x20) return 1;
    if (c0 == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
    if (c0 == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
    if (c0 == 0xE2 && b(1) == 0x80) {
        const unsigned c2 = b(2);
        // U+2000..U+200A, U+2028, U+2029, U+202F
        if ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) return 3;
    }
    if (c0 == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
    if (c0 == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    return 0;
}

// Length of the White_Space character that ends `s`, or 0.
std::size_t white_space_suffix(std::string_view s) {
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        // The match must fill all n bytes. In " a" the two-byte try finds a space of length 1,
        // which is not at the end, and is passed over; a trailing C2 A0 fails at one byte and
        // matches at two.
        if (white_space_prefix(s.substr(s.size() - n)) == n) return n;
    }
    return 0;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What the group operations change, kept whole for the undo.
struct GroupSnapshot {
    std::vector<Entry> entries;
    std::vector<std::string> groups;
    std::vector<std::string> fav_groups;

    static GroupSnapshot of(const OpenVault& v) { return {v.entries, v.groups, v.fav_groups}; }
    // The copies are moved out when the undo runs, so it can run only once: a second run would
    // assign moved-from lists.
    Undo undo() && {
        return [kept = std::move(*this)](OpenVault& v) mutable {
            v.entries = std::move(kept.entries);
            v.groups = std::move(kept.groups);
            v.fav_groups = std::move(kept.fav_groups);
        };
    }
};

// Moves every entry of group `from` to `to` (empty: ungrouped).
void regroup(OpenVault& v, std::string_view from, std::string_view to) {
    // Said before the loop because the group may have no entries; then no text is touched and all
    // are kept.
    v.cache.none_changed();
    for (std::size_t i = 0; i < v.entries.size(); ++i) {
        if (v.entries[i].group != from) continue;
        v.entries[i].group = to;
        v.cache.changed(i);
    }
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    while (std::size_t n = white_space_prefix(text)) text.remove_prefix(n);
    while (std::size_t n = white_space_suffix(text)) text.remove_suffix(n);
    return text;
}

// `name` must not view a string inside `names`, since erasing shifts the elements while they are
// still being compared.
void remove_group_name(std::vector<std::string>& names, std::string_view name) { std::erase(names, name); }

std::vector<std::string> reordered_groups(const std::vector<std::string>& known,
                                          const std::vector<std::string>& order) {
    std::vector<std::string> result;
    // Holds views into `order` and `known`, which both outlive it. Known a, b, c with order c, x,
    // c, a gives c, a, b: x is unknown and the second c is already taken.
    std::unordered_set<std::string_view> taken;
    for (const std::string& name : order) {
        if (contains(known, name) && taken.insert(name).second) result.push_back(name);
    }
    for (const std::string& name : known) {
        if (taken.insert(name).second) result.push_back(name);
    }
    return result;
}

Result<std::vector<std::string>, VaultError> groups(VaultState& state) {
    std::vector<std::string> names;
    auto done = state.inspect([&](const OpenVault& v) { names = v.groups; });
    if (!done) return Err{done.error()};
    return names;
}

Result<std::vector<std::string>, VaultError> favorite_groups(VaultState& state) {
    std::vector<std::string> names;
    auto done = state.inspect([&](const OpenVault& v) { names = v.fav_groups; });
    if (!done) return Err{done.error()};
    return names;
}

Result<Done, VaultError> create_group(VaultState& state, const VaultLocator& where, std::string_view name) {
    const std::string trimmed(trim_white_space(name));
    if (trimmed.empty()) return Err{VaultError::GroupNameEmpty};
    return state.modify(where, [&](OpenVault& v) -> Result<Undo, VaultError> {
        if (contains(v.groups, trimmed)) return Err{VaultError::GroupExists};
        v.groups.push_back(trimmed);
        v.cache.none_changed();
        // Right as long as the new name is still the last one, so it has to run before any other
        // change to the list.
        return Undo([](OpenVault& u) { u.groups.pop_back(); });
    });
}

Result<Done, VaultError> rename_group(VaultState& state, const VaultLocator& where, std::string_view from,
                                      std::string_view to) {
    const std::string trimmed(trim_white_space(to));
    if (trimmed.empty()) return Err{VaultError::GroupNameEmpty};
    return state.modify(where, [&](OpenVault& v) -> Result<Undo, VaultError> {
        // The clash is checked before `from` is looked up, so an unknown `from` with a taken new
        // name gives GroupExists. A name that trimming leaves equal to `from` does not clash with
        // itself.
        if (from != trimmed && contains(v.groups, trimmed)) return Err{VaultError::GroupExists};
        auto it = std::find(v.groups.begin(), v.groups.end(), from);
        if (it == v.groups.end()) return nothing_changed();
        // Taken before the first change; it only copies the lists, so `it` stays valid.
        auto snapshot = GroupSnapshot::of(v);
        *it = trimmed;
        regroup(v, from, trimmed);
        for (std::string& pinned : v.fav_groups) {
            if (pinned == from) pinned = trimmed;
        }
        return std::move(snapshot).undo();
    });
}

Result<Done, VaultError> delete_group(VaultState& state, const VaultLocator& where, std::string_view name) {
    return state.modify(where, [&](OpenVault& v) -> Result<Undo, VaultError> {
        auto it = std::find(v.groups.begin(), v.groups.end(), name);
        if (it == v.groups.end()) return nothing_changed();
        auto snapshot = GroupSnapshot::of(v);
        v.groups.erase(it);
        remove_group_name(v.fav_groups, name);
        // Entries name their group by text, so without this they would still name the deleted one.
        regroup(v, name, "");
        return std::move(snapshot).undo();
    });
}

Result<Done, VaultError> reorder_groups(VaultState& state, const VaultLocator& where,
                                        const std::vector<std::string>& order) {
    return state.modify(where, [&](OpenVault& v) -> Result<Undo, VaultError> {
        std::vector<std::string> kept = v.groups;
        v.groups = reordered_groups(v.groups, order);
        v.cache.none_changed();
        return Undo([kept = std::move(kept)](OpenVault& u) mutable { u.groups = std::move(kept); });
    });
}

Result<bool, VaultError> toggle_group_favorite(VaultState& state, const VaultLocator& where,
                                               std::string_view name) {
    bool pinned = false;
    auto done = state.modify(where, [&](OpenVault& v) -> Result<Undo, VaultError> {
        // Asked for unpinning too: a pin whose group is not in the list cannot be toggled.
        if (!contains(v.groups, name)) return Err{VaultError::GroupNameEmpty};
        auto it = std::find(v.fav_groups.begin(), v.fav_groups.end(), name);
        // The undo may outlive the caller's view, so it holds its own copy of the name.
        std::string key(name);
        v.cache.none_changed();
        if (it != v.fav_groups.end()) {
            v.fav_groups.erase(it);
            pinned = false;
            // An unpinned group pinned again by the undo goes to the end.
            return Undo([key](OpenVault& u) { u.fav_groups.push_back(key); });
        }
        v.fav_groups.push_back(key);
        pinned = true;
        // Removing by name takes out just this pin, since it was added only when absent.
        return Undo([key](OpenVault& u) { remove_group_name(u.fav_groups, key); });
    });
    if (!done) return Err{done.error()};
    return pinned;
}

}  // namespace orv::vault
