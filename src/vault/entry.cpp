/*
 * Defines the JSON form of entries and their custom fields: tables pairing members with keys,
 * which record_shape hands out, writers that emit the same keys in the same order, and a size
 * estimate for the written text. These parts have to agree, so a new member of Entry needs a row
 * in its table, a line in write_json and room in plain_json_size.
 */
#include "vault/entry.hpp"

#include <array>
#include <cstdint>

namespace orv::vault {

namespace {

using record::defaulted;
using record::make_shape;
using record::required;

constexpr std::array custom_field_fields{
    required<&CustomField::label>("label"),
    required<&CustomField::value>("value"),
    defaulted<&CustomField::secret>("secret"),
};
constexpr auto custom_field_shape = make_shape("CustomField", custom_field_fields);

constexpr std::array entry_fields{
    required<&Entry::id>("id"),
    required<&Entry::name>("name"),
    required<&Entry::username>("username"),
    required<&Entry::password>("password"),
    required<&Entry::url>("url"),
    required<&Entry::note>("note"),
    defaulted<&Entry::group>("group"),
    defaulted<&Entry::modified>("modified"),
    defaulted<&Entry::favorite>("favorite"),
    defaulted<&Entry::kind>("kind"),
    defaulted<&Entry::fields>("fields"),
    defaulted<&Entry::password_modified>("password_modified"),
};
constexpr auto entry_shape = make_shape("Entry", entry_fields);

// The keys and punctuation of an entry with every text empty, the times
// at 20 characters, and a comma before it; the same for a custom field.
constexpr std::size_t entry_frame = 192;
// An empty field, {"label":"","value":"","secret":false}, takes 38 characters, or 39 with its
// comma, so 40 covers it.
constexpr std::size_t field_frame = 40;

void write_fields(json::Writer& w, const std::vector<CustomField>& fields) {
    // The key is written even when there are no custom fields, with an empty array as its value.
    w.key("fields").begin_array();
    for (const CustomField& f : fields) write_json(w, f);
    w.end_array();
}

}  // namespace

const record::Shape& record_shape(record::Tag<CustomField>) { return custom_field_shape; }
const record::Shape& record_shape(record::Tag<Entry>) { return entry_shape; }

void write_json(json::Writer& w, const CustomField& field) {
    w.begin_object();
    w.key("label").string(field.label);
    w.key("value").string(field.value);
    w.key("secret").boolean(field.secret);
    w.end_object();
}

void write_json(json::Writer& w, const Entry& entry) {
    w.begin_object();
    w.key("id").string(entry.id);
    w.key("name").string(entry.name);
    w.key("username").string(entry.username);
    w.key("password").string(entry.password);
    w.key("url").string(entry.url);
    w.key("note").string(entry.note);
    w.key("group").string(entry.group);
    w.key("modified").integer(entry.modified);
    w.key("favorite").boolean(entry.favorite);
    w.key("kind").string(entry.kind);
    write_fields(w, entry.fields);
    w.key("password_modified").integer(entry.password_modified);
    w.end_object();
}

// Text lengths are in bytes; the times and the flag are already in the frame. An id of 32 bytes, a
// name of 5, kind "login" and nothing else give 192 + 32 + 5 + 5 = 234.
std::size_t plain_json_size(const Entry& e) {
    std::size_t n = entry_frame + e.id.size() + e.name.size() + e.username.size() + e.password.size() +
                    e.url.size() + e.note.size() + e.group.size() + e.kind.size();
    for (const CustomField& f : e.fields) n += field_frame + f.label.size() + f.value.size();
    return n;
}

}  // namespace orv::vault
