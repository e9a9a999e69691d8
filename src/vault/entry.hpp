// The records inside an open vault and their JSON forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/record.hpp"
#include "common/secret.hpp"

namespace orv::vault {

// Secret texts are WipedString: a lock, a replaced value or a dropped copy
// leaves no readable password, note or field value in freed memory.
struct CustomField {
    std::string label;
    WipedString value;
    bool secret = false;
};

// One login or note. Fields in the order the writer emits them.
struct Entry {
    std::string id;
    std::string name;
    std::string username;
    WipedString password;
    std::string url;
    WipedString note;
    std::string group;  // empty: ungrouped
    std::int64_t modified = 0;
    bool favorite = false;
    std::string kind;  // "login" or "note", stored as received
    std::vector<CustomField> fields;
    std::int64_t password_modified = 0;  // 0: no change recorded, readers fall back to `modified`
};

// A row of the page's entry list: an entry without its password. Secret
// custom fields are copied whole.
struct EntryListItem {
    std::string id;
    std::string name;
    std::string username;
    std::string url;
    WipedString note;
    std::string group;
    std::int64_t modified = 0;
    bool favorite = false;
    std::string kind;
    std::vector<CustomField> fields;
    std::int64_t password_modified = 0;
};

// How the audits name an entry.
struct EntryRef {
    std::string id;
    std::string name;
};

const record::Shape& record_shape(record::Tag<CustomField>);
const record::Shape& record_shape(record::Tag<Entry>);

// Compact objects with every key, always, in declared order.
void write_json(json::Writer& w, const CustomField& field);
void write_json(json::Writer& w, const Entry& entry);
void write_json(json::Writer& w, const EntryListItem& item);
void write_json(json::Writer& w, const EntryRef& ref);
// The page's entry list as one array, its room reserved up front.
void write_json(json::Writer& w, const std::vector<EntryListItem>& items);
// The same list written straight from the stored entries, without their passwords.
void write_entry_list(json::Writer& w, const std::vector<Entry>& entries);

// The size of the compact JSON when none of the texts needs escaping, at
// most (the times at their widest); escapes only add to it.
std::size_t plain_json_size(const Entry& entry);
std::size_t plain_json_size(const EntryListItem& item);

std::vector<EntryListItem> entry_list_items(const std::vector<Entry>& entries);

}  // namespace orv::vault
