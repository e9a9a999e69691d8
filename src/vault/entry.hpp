// The records inside an open vault and their stored JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

    // Moves in what the editor sets (all but the id, the times and the
    // favourite mark) from an entry or an editor's input of the same names.
    template <class Contents>
    void take_editable(Contents& from) {
        name = std::move(from.name);
        username = std::move(from.username);
        password = std::move(from.password);
        url = std::move(from.url);
        note = std::move(from.note);
        group = std::move(from.group);
        kind = std::move(from.kind);
        fields = std::move(from.fields);
    }
};

// How the audits name an entry.
struct EntryRef {
    std::string id;
    std::string name;
};

const record::Shape& record_shape(record::Tag<CustomField>);
const record::Shape& record_shape(record::Tag<Entry>);

// The stored payload's objects: compact, every key, always, in declared order.
void write_json(json::Writer& w, const CustomField& field);
void write_json(json::Writer& w, const Entry& entry);

// The size of the compact JSON when none of the texts needs escaping, at
// most (the times at their widest); escapes only add to it.
std::size_t plain_json_size(const Entry& entry);

}  // namespace orv::vault
