// Finding entries by id for a request that names many of them (a reorder
// names every one) in time proportional to the entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vault/entry.hpp"

namespace orv::vault {

class EntryIds {
public:
    // Reads `entries`, which must outlive it and keep their ids.
    explicit EntryIds(const std::vector<Entry>& entries);

    // The index of the one entry that holds `id`; none when no entry or
    // several entries hold it.
    std::optional<std::size_t> find(std::string_view id);

private:
    const std::vector<Entry>& entries_;
    std::vector<std::uint64_t> hashes_;  // by entry
    std::vector<std::uint32_t> slots_;   // open addressing: entry index + 1, 0 when free
    std::vector<bool> shared_;           // by entry: another entry holds the same id
    std::size_t mask_ = 0;
    // Requests mostly name the entries in their stored order: the place after
    // the last one found is tried before the table.
    std::size_t next_ = 0;
};

}  // namespace orv::vault
