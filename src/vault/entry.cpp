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
constexpr std::size_t list_item_frame = entry_frame - (sizeof R"("password":"",)" - 1);
constexpr std::size_t field_frame = 40;

template <class Record>
std::size_t plain_json_size(const Record& r, std::size_t frame) {
    std::size_t n = frame + r.id.size() + r.name.size() + r.username.size() + r.url.size() + r.note.size() +
                    r.group.size() + r.kind.size();
    for (const CustomField& f : r.fields) n += field_frame + f.label.size() + f.value.size();
    return n;
}

void write_fields(json::Writer& w, const std::vector<CustomField>& fields) {
    w.key("fields").begin_array();
    for (const CustomField& f : fields) write_json(w, f);
    w.end_array();
}

// A row of the page's list, from a list item or straight from a stored entry.
template <class Record>
void write_list_row(json::Writer& w, const Record& r) {
    w.begin_object();
    w.key("id").string(r.id);
    w.key("name").string(r.name);
    w.key("username").string(r.username);
    w.key("url").string(r.url);
    w.key("note").string(r.note);
    w.key("group").string(r.group);
    w.key("modified").integer(r.modified);
    w.key("favorite").boolean(r.favorite);
    w.key("kind").string(r.kind);
    write_fields(w, r.fields);
    w.key("password_modified").integer(r.password_modified);
    w.end_object();
}

template <class Record>
void write_list_rows(json::Writer& w, const std::vector<Record>& rows) {
    std::size_t size = 2;
    for (const Record& r : rows) size += plain_json_size(r, list_item_frame);
    w.reserve(size);
    w.begin_array();
    for (const Record& r : rows) write_list_row(w, r);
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

void write_json(json::Writer& w, const EntryListItem& item) { write_list_row(w, item); }

void write_json(json::Writer& w, const EntryRef& ref) {
    w.begin_object();
    w.key("id").string(ref.id);
    w.key("name").string(ref.name);
    w.end_object();
}

void write_json(json::Writer& w, const std::vector<EntryListItem>& items) { write_list_rows(w, items); }

void write_entry_list(json::Writer& w, const std::vector<Entry>& entries) { write_list_rows(w, entries); }

std::size_t plain_json_size(const Entry& entry) {
    return plain_json_size(entry, entry_frame) + entry.password.size();
}

std::size_t plain_json_size(const EntryListItem& item) { return plain_json_size(item, list_item_frame); }

std::vector<EntryListItem> entry_list_items(const std::vector<Entry>& entries) {
    std::vector<EntryListItem> items;
    items.reserve(entries.size());
    for (const Entry& e : entries) {
        items.push_back({e.id, e.name, e.username, e.url, e.note, e.group, e.modified, e.favorite, e.kind,
                         e.fields, e.password_modified});
    }
    return items;
}

}  // namespace orv::vault
