/*
 * Keeps one serialised text per entry, in step with the entries, so that a write rebuilds just the
 * blanked ones. An empty text is the mark for "make again": the change hooks blank, insert, drop
 * or move slots, refresh fills the empty ones, and append_to then copies them out. A hook given a
 * place or length that does not fit gives up the whole set through forget.
 */
#include "vault/entry_texts.hpp"

#include "vault/permutation.hpp"

namespace orv::vault {

namespace {

void make_text(WipedString& text, const Entry& e) {
    wipe(text);
    // Sized for the text without escapes: most entries grow it never.
    reserve_wiping(text, plain_json_size(e));
    json::Writer w(text);
    write_json(w, e);
}

}  // namespace

void EntryTexts::changed(std::size_t index) {
    told_ = true;
    if (!kept_) return;
    if (index < texts_.size()) {
        wipe(texts_[index]);
    } else {
        forget();
    }
}

void EntryTexts::inserted(std::size_t index) {
    told_ = true;
    if (!kept_) return;
    if (index <= texts_.size()) {
        texts_.emplace(texts_.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        forget();
    }
}

void EntryTexts::erased(std::size_t index) {
    told_ = true;
    if (!kept_) return;
    if (index < texts_.size()) {
        texts_.erase(texts_.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        forget();
    }
}

void EntryTexts::appended(std::size_t count) {
    told_ = true;
    // New slots start empty, so refresh serialises them and leaves the rest alone.
    if (kept_) texts_.resize(texts_.size() + count);
}

void EntryTexts::permuted(const std::vector<std::size_t>& sequence) {
    told_ = true;
    if (!kept_) return;
    if (sequence.size() == texts_.size()) {
        permute(texts_, sequence);
    } else {
        forget();
    }
}

void EntryTexts::refresh(const std::vector<Entry>& entries) {
    // After forget the old texts may belong to other entries or older values, so every slot is
    // blanked before any is filled.
    if (!kept_ || texts_.size() != entries.size()) {
        texts_.resize(entries.size());
        for (WipedString& text : texts_) wipe(text);
        kept_ = true;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (texts_[i].empty()) make_text(texts_[i], entries[i]);
    }
}

void EntryTexts::append_to(json::Writer& w) const {
    for (const WipedString& text : texts_) w.raw(text);
}

std::size_t EntryTexts::size() const {
    std::size_t n = 0;
    for (const WipedString& text : texts_) n += text.size() + 1;
    return n;
}

}  // namespace orv::vault
