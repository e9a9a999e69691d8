/*
 * Indexes entries by id in an open-addressing hash table and refuses ids that several entries
 * share. The constructor fills the slots and flags repeated ids; find first tries the entry after
 * the last one it found, so requests in stored order skip the hashing, and otherwise probes the
 * table.
 */
#include "vault/entry_ids.hpp"

#include <functional>

#include "common/same_text.hpp"

namespace orv::vault {

namespace {

std::uint64_t hash_of(std::string_view id) { return std::hash<std::string_view>{}(id); }

// Ids longer than a string holds inline live elsewhere on the heap: asked
// for a few entries ahead, they are in the cache when the scan gets there.
constexpr std::size_t prefetch_distance = 8;
void prefetch_id(const std::vector<Entry>& entries, std::size_t index) {
    if (index < entries.size()) __builtin_prefetch(entries[index].id.data());
}

}  // namespace

EntryIds::EntryIds(const std::vector<Entry>& entries)
    : entries_(entries), hashes_(entries.size()), shared_(entries.size(), false) {
    // With at least twice as many slots as entries, some stay empty and every probe ends. The size
    // is a power of two so the mask can wrap positions: 20 entries give 64 slots and mask 63.
    std::size_t size = 16;
    while (size < 2 * entries.size()) size *= 2;
    slots_.assign(size, 0);
    mask_ = size - 1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        prefetch_id(entries, i + prefetch_distance);
        const std::uint64_t h = hash_of(entries[i].id);
        hashes_[i] = h;
        for (std::size_t pos = h & mask_;; pos = (pos + 1) & mask_) {
            if (slots_[pos] == 0) {
                // Stored as index plus one, because 0 marks an empty slot.
                slots_[pos] = static_cast<std::uint32_t>(i + 1);
                break;
            }
            const std::size_t j = slots_[pos] - 1;
            if (hashes_[j] == h && same_text(entries[j].id, entries[i].id)) {
                // A repeat gets no slot of its own; flagging the entry in the slot is what lets
                // find refuse the id.
                shared_[i] = true;
                shared_[j] = true;
                break;
            }
        }
    }
}

std::optional<std::size_t> EntryIds::find(std::string_view id) {
    std::optional<std::size_t> found;
    prefetch_id(entries_, next_ + prefetch_distance);
    if (next_ < entries_.size() && same_text(entries_[next_].id, id)) {
        found = next_;
    } else {
        const std::uint64_t h = hash_of(id);
        for (std::size_t pos = h & mask_; slots_[pos] != 0; pos = (pos + 1) & mask_) {
            const std::size_t j = slots_[pos] - 1;
            if (hashes_[j] == h && same_text(entries_[j].id, id)) {
                found = j;
                break;
            }
        }
    }
    // Covers both ways of finding, as the shortcut can also land on a repeated id. A refusal
    // leaves next_ where it was.
    if (!found || shared_[*found]) return std::nullopt;
    next_ = *found + 1;
    return found;
}

}  // namespace orv::vault
