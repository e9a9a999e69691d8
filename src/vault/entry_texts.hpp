// Each entry's compact JSON as the last write made it, so a change
// re-serialises only the entries it touched. The texts hold passwords:
// they are wiped when replaced, dropped, or the store locks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/secret.hpp"
#include "vault/entry.hpp"

namespace orv::vault {

class EntryTexts {
public:
    EntryTexts() = default;
    // A copy of a store starts with no texts (its next write makes them all).
    EntryTexts(const EntryTexts&) {}
    EntryTexts& operator=(const EntryTexts&) {
        forget();
        return *this;
    }
    EntryTexts(EntryTexts&&) noexcept = default;
    EntryTexts& operator=(EntryTexts&&) noexcept = default;
    ~EntryTexts() = default;

    // A change says which entries it touched; one that says nothing has
    // every text made anew (expect_changes before it, settle after it).
    void expect_changes() { told_ = false; }
    void settle() {
        if (!told_) forget();
    }
    // Every text is made anew at the next write (after an undo, say).
    void forget() { kept_ = false; }

    // The entries a change touched, by their places after the change.
    void none_changed() { told_ = true; }
    void changed(std::size_t index);
    void inserted(std::size_t index);
    void erased(std::size_t index);
    void appended(std::size_t count);
    // The entry now at place i was at `sequence[i]`.
    void permuted(const std::vector<std::size_t>& sequence);

    // Makes the texts that are missing.
    void refresh(const std::vector<Entry>& entries);
    // The bytes append_to adds, separators included.
    std::size_t size() const;
    // Every entry's text into `w`'s open array, after refresh.
    void append_to(json::Writer& w) const;

private:
    std::vector<WipedString> texts_;  // by entry; empty: made at the next write
    bool kept_ = false;               // texts_ follows the entries
    bool told_ = true;
};

}  // namespace orv::vault
