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

void write_json(json::Writer& w, const EntryListItem& item) {
    w.begin_object();
    w.key("id").string(item.id);
    w.key("name").string(item.name);
    w.key("username").string(item.username);
    w.key("url").string(item.url);
    w.key("note").string(item.note);
    w.key("group").string(item.group);
    w.key("modified").integer(item.modified);
    w.key("favorite").boolean(item.favorite);
    w.key("kind").string(item.kind);
    write_fields(w, item.fields);
    w.key("password_modified").integer(item.password_modified);
    w.end_object();
}

void write_json(json::Writer& w, const EntryRef& ref) {
    w.begin_object();
    w.key("id").string(ref.id);
    w.key("name").string(ref.name);
    w.end_object();
}

void write_json(json::Writer& w, const std::vector<EntryListItem>& items) {
    std::size_t size = 2;
    for (const EntryListItem& item : items) size += plain_json_size(item);
    w.reserve(size);
    w.begin_array();
    for (const EntryListItem& item : items) write_json(w, item);
    w.end_array();
}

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
