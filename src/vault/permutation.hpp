// Moving the items of a list to new places in place, along the cycles of
// the permutation: a second array of every entry, megabytes in a large
// vault, would be faulted in at every reorder.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace orv::vault {

// Puts the item at `sequence[i]` in place i.
template <class T>
void permute(std::vector<T>& items, const std::vector<std::size_t>& sequence) {
    std::vector<bool> done(items.size(), false);
    for (std::size_t start = 0; start < items.size(); ++start) {
        if (done[start]) continue;
        done[start] = true;
        if (sequence[start] == start) continue;
        T first = std::move(items[start]);
        std::size_t at = start;
        for (std::size_t from = sequence[at]; from != start; from = sequence[at]) {
            items[at] = std::move(items[from]);
            done[from] = true;
            at = from;
        }
        items[at] = std::move(first);
    }
}

// The permutation that undoes `permute(items, sequence)`.
inline std::vector<std::size_t> inverse(const std::vector<std::size_t>& sequence) {
    std::vector<std::size_t> back(sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) back[sequence[i]] = i;
    return back;
}

}  // namespace orv::vault
