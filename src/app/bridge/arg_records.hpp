// The records that commands take from the page's argument object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/record.hpp"
#include "common/secret.hpp"
#include "vault/entries.hpp"
#include "vault/entry.hpp"

namespace orv::app {

using CustomField = vault::CustomField;
using EntryOrder = vault::EntryOrder;  // one position of a reorder_entries request

// An entry as the editor sends it (add_entry, update_entry).
struct EntryInput {
    std::string name;
    std::string username;
    WipedString password;
    std::string url;
    WipedString note;
    std::string group;
    std::string kind;
    std::vector<CustomField> fields;
};

// Bounds are the generator's to check, not the reader's.
struct PasswordOptions {
    std::uint64_t length = 0;
    bool lowercase = false;
    bool uppercase = false;
    bool digits = false;
    bool symbols = false;
};

struct PassphraseOptions {
    std::uint64_t words = 0;
    std::string separator;
    bool capitalize = false;
    bool number = false;
};

// An authenticator account as the add dialog sends it; a `digits` or
// `period` of 0 passes here and the operation picks the usual value.
struct TotpInput {
    std::string label;
    std::string issuer;
    WipedString secret;
    std::uint32_t digits = 0;
    std::uint32_t period = 0;
};

const record::Shape& record_shape(record::Tag<EntryInput>);
const record::Shape& record_shape(record::Tag<PasswordOptions>);
const record::Shape& record_shape(record::Tag<PassphraseOptions>);
const record::Shape& record_shape(record::Tag<TotpInput>);

}  // namespace orv::app
