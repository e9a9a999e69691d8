#include "vault/vault_file.hpp"

#include <algorithm>
#include <array>

#include "common/json.hpp"
#include "common/secret.hpp"
#include "crypto/aead.hpp"

namespace orv::vault {

namespace {

using record::defaulted;
using record::required;

constexpr std::array<record::Field, 3> data_fields = {
    required<&VaultData::entries>("entries"),
    defaulted<&VaultData::groups>("groups"),
    defaulted<&VaultData::fav_groups>("fav_groups"),
};

std::size_t entry_text_size(const Entry& e) {
    return e.id.size() + e.name.size() + e.username.size() + e.password.size() + e.url.size() + e.note.size() +
           e.group.size() + e.kind.size();
}

// An upper bound on an entry's compact JSON: every byte escaped as \u00XX
// at worst, plus keys and punctuation.
std::size_t entry_bound(const Entry& e) {
    std::size_t n = entry_text_size(e);
    std::size_t bound = 256;
    for (const CustomField& f : e.fields) {
        n += f.label.size() + f.value.size();
        bound += 48;
    }
    return bound + 6 * n;
}

// The same for a list of texts and its key.
std::size_t list_bound(const std::vector<std::string>& list) {
    std::size_t bound = 32;
    for (const std::string& s : list) bound += 6 * s.size() + 3;
    return bound;
}

void write_text_list(json::Writer& w, const std::vector<std::string>& list) {
    w.begin_array();
    for (const std::string& s : list) w.string(s);
    w.end_array();
}

// The two group lists and their keys, after the entries.
void write_group_lists(json::Writer& w, std::string& out, const VaultData& vault) {
    // Group names are not secret, but they sit in the same plaintext buffer.
    reserve_wiping(out, list_bound(vault.groups) + list_bound(vault.fav_groups) + 1);
    w.key("groups");
    write_text_list(w, vault.groups);
    w.key("fav_groups");
    write_text_list(w, vault.fav_groups);
}

}  // namespace

const record::Shape& record_shape(record::Tag<VaultData>) {
    static constexpr record::Shape shape = record::make_shape("VaultData", data_fields);
    return shape;
}
void write_vault_data(std::string& out, const VaultData& vault, EntryTexts& texts) {
    texts.refresh(vault.entries);
    // Room for the whole text and the tag sealed over it: it is never copied.
    reserve_wiping(out,
                   texts.size() + 64 + aead_tag_size + list_bound(vault.groups) + list_bound(vault.fav_groups));
    json::Writer w(out);
    w.begin_object().key("entries").begin_array();
    texts.append_to(w);
    w.end_array();
    write_group_lists(w, out, vault);
    w.end_object();
}

void write_vault_data(std::string& out, const VaultData& vault) {
    // Room for the whole text when nothing needs escaping, and for the tag
    // that vault_file_text seals over it, so the buffer is not copied at all
    // in the usual case. Each piece below still makes sure of its worst case.
    std::size_t estimate = 64 + aead_tag_size + list_bound(vault.groups) + list_bound(vault.fav_groups);
    std::size_t largest = 0;
    for (const Entry& e : vault.entries) {
        estimate += plain_json_size(e);
        largest = std::max(largest, entry_bound(e));
    }
    reserve_wiping(out, estimate + largest);
    // Written straight into `out`: no piece of plaintext is copied.
    json::Writer w(out);
    w.begin_object().key("entries").begin_array();
    for (const Entry& e : vault.entries) {
        reserve_wiping(out, entry_bound(e));
        write_json(w, e);
    }
    w.end_array();
    write_group_lists(w, out, vault);
    w.end_object();
}

}  // namespace orv::vault
