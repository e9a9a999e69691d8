// Entry records: the stored JSON form (written and read back) and new ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>

#include "common/record.hpp"
#include "common/record_id.hpp"
#include "parse.hpp"
#include "sample_entries.hpp"
#include "vault/entry.hpp"

namespace orv::vault {
namespace {

using test::parse_json;
using test::sample_entry;
using test::widest_plain_entries;

const char* const sample_json =
    "{\"id\":\"AbCdEfGhIjKlMnOp\",\"name\":\"Caf\xC3\xA9\",\"username\":\"me@example.org\","
    R"("password":"p\"w\\","url":"https://mail.example","note":"line1\nline2","group":"Work",)"
    R"("modified":1700000000,"favorite":true,"kind":"login",)"
    R"("fields":[{"label":"pin","value":"1234","secret":true},{"label":"q","value":"a","secret":false}],)"
    R"("password_modified":-5})";

template <class T>
std::string to_json(const T& record) {
    std::string out;
    json::Writer w(out);
    write_json(w, record);
    return out;
}

// Returns the reader's message so that a whole row can be compared as text. A record that reads
// without error gives "accepted", which matches none of the expected messages and so fails the
// row. An exception of another type is not caught and fails the test by itself.
std::string failure(std::string_view text) {
    try {
        record::read<Entry>(parse_json(text));
    } catch (const record::Error& e) {
        return e.what();
    }
    return "accepted";
}

TEST(EntryJson, WriterOutputIsExact) { EXPECT_EQ(to_json(sample_entry()), sample_json); }

TEST(EntryJson, RoundTrip) {
    const Entry read = record::read<Entry>(parse_json(sample_json));
    EXPECT_EQ(read.name, "Caf\xC3\xA9");
    EXPECT_EQ(read.password, "p\"w\\");
    EXPECT_EQ(read.note, "line1\nline2");
    EXPECT_EQ(read.modified, 1700000000);
    EXPECT_TRUE(read.favorite);
    ASSERT_EQ(read.fields.size(), 2u);
    EXPECT_TRUE(read.fields[0].secret);
    EXPECT_EQ(read.password_modified, -5);
    // Writing the record again compares it as a whole, so the fields not checked singly above are
    // covered too.
    EXPECT_EQ(to_json(read), sample_json);
}

// The six keys from `id` to `note` must be present. The others may be left out and then read as an
// empty text, zero, false or an empty list.
TEST(EntryJson, SixRequiredFieldsOnly) {
    const Entry e = record::read<Entry>(
        parse_json(R"({"id":"i","name":"n","username":"u","password":"p","url":"w","note":"t"})"));
    EXPECT_EQ(e.id, "i");
    EXPECT_EQ(e.note, "t");
    EXPECT_EQ(e.group, "");
    EXPECT_EQ(e.modified, 0);
    EXPECT_FALSE(e.favorite);
    EXPECT_EQ(e.kind, "");
    EXPECT_TRUE(e.fields.empty());
    EXPECT_EQ(e.password_modified, 0);
}

// Unknown keys are passed over whatever their value: an object, an array or null. `legacy` stands
// here twice without a duplicate error, which is kept for known fields. The same leniency holds
// inside a custom field, where `color` is dropped and the absent `secret` reads as false.
TEST(EntryJson, UnknownKeysSkippedAndDroppedOnWrite) {
    const Entry e = record::read<Entry>(parse_json(
        R"({"legacy":{"password":1},"id":"i","name":"n","username":"u","password":"p","url":"w","note":"t",)"
        R"("legacy":[true],"totp":null,"fields":[{"label":"l","value":"v","color":"red"}]})"));
    ASSERT_EQ(e.fields.size(), 1u);
    EXPECT_FALSE(e.fields[0].secret);
    EXPECT_EQ(to_json(e),
              R"({"id":"i","name":"n","username":"u","password":"p","url":"w","note":"t","group":"",)"
              R"("modified":0,"favorite":false,"kind":"","fields":[{"label":"l","value":"v","secret":false}],)"
              R"("password_modified":0})");
}

TEST(EntryJson, ArrayFormTakesSixToTwelve) {
    // Positions follow the order in which the object form writes its keys. The thirteenth value
    // belongs to no field and is there to make the array too long. The custom field is itself an
    // array, of two elements, so its `secret` is left to the default.
    const char* values[] = {R"("i")", R"("n")", R"("u")",    R"("p")",         R"("w")", R"("t")", R"("g")",
                            "9",      "true",   R"("note")", R"([["l","v"]])", "8",      "0"};
    for (std::size_t count = 5; count <= 13; ++count) {
        std::string text = "[";
        for (std::size_t i = 0; i < count; ++i) {
            if (i) text += ',';
            text += values[i];
        }
        text += "]";
        SCOPED_TRACE(text);
        if (count < 6) {
            EXPECT_EQ(failure(text), "invalid length 5, expected struct Entry with 12 elements");
        } else if (count > 12) {
            EXPECT_EQ(failure(text), "invalid length 13, expected fewer elements in array");
        } else {
            const Entry e = record::read<Entry>(parse_json(text));
            EXPECT_EQ(e.note, "t");
            // A field is filled once the array reaches past its index: `group` is at index 6 and
            // so needs seven elements. With count 8, for example, `group` is "g" and `modified` is
            // 9, while `favorite`, `kind` and the rest keep their defaults.
            EXPECT_EQ(e.group, count > 6 ? "g" : "");
            EXPECT_EQ(e.modified, count > 7 ? 9 : 0);
            EXPECT_EQ(e.favorite, count > 8);
            EXPECT_EQ(e.kind, count > 9 ? "note" : "");
            EXPECT_EQ(e.fields.size(), count > 10 ? 1u : 0u);
            EXPECT_EQ(e.password_modified, count > 11 ? 8 : 0);
        }
    }
}

TEST(EntryJson, Failures) {
    // Left without braces so that a row can append one bad member to an otherwise complete record;
    // the message then comes from that member and not from a missing field.
    const std::string six = R"("id":"i","name":"n","username":"u","password":"p","url":"w","note":"t")";
    // Numbers are not converted: 1.0 is refused although it is whole, and "1" although it holds
    // digits. 9223372036854775808 is 2^63, one more than an i64 holds, and is reported as a bad
    // value and not as a bad type.
    const struct {
        std::string json;
        const char* message;
    } rows[] = {
        {R"({"id":"i","name":"n","username":"u","password":"p","url":"w"})", "missing field `note`"},
        {R"({"name":"n","username":"u","password":"p","url":"w","note":"t"})", "missing field `id`"},
        {"{" + six + R"(,"note":"again"})", "duplicate field `note`"},
        {"{" + six + R"(,"modified":1.0})", "invalid type: floating point `1.0`, expected i64"},
        {"{" + six + R"(,"modified":"1"})", R"(invalid type: string "1", expected i64)"},
        {"{" + six + R"(,"password_modified":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"{" + six + R"(,"favorite":0})", "invalid type: integer `0`, expected a boolean"},
        {"{" + six + R"(,"kind":null})", "invalid type: unit value, expected a string"},
        {"{" + six + R"(,"fields":[{"label":"l"}]})", "missing field `value`"},
        {"{" + six + R"(,"fields":[["l"]]})", "invalid length 1, expected struct CustomField with 3 elements"},
        {R"("entry")", R"(invalid type: string "entry", expected struct Entry)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(failure(row.json), row.message);
    }
}

// The size is an estimate from above: too small would break the bound, too large would waste room,
// so it is held between the written length and that length plus `slack`.
template <class Record>
void expect_close_bound(const Record& r, std::size_t slack) {
    const std::size_t written = to_json(r).size() + 1;  // and its comma
    EXPECT_GE(plain_json_size(r), written) << to_json(r);
    EXPECT_LE(plain_json_size(r), written + slack) << to_json(r);
}

TEST(PlainJsonSize, BoundsTheTextWithoutEscapesClosely) {
    // Slack: the frames' spare bytes, and "true" against "false".
    for (const Entry& e : widest_plain_entries()) {
        // An entry with two custom fields, for example, may be estimated up to 3 + 2 * 2 = 7 bytes
        // too long.
        const std::size_t slack = 3 + 2 * e.fields.size();
        expect_close_bound(e, slack);
    }
    // Shorter times only leave more room.
    EXPECT_GE(plain_json_size(Entry{}), to_json(Entry{}).size() + 1);
}

bool url_safe_id(const std::string& id) {
    return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
           });
}

TEST(NewRecordIds, OneDrawGivesDistinctIds) {
    // Zero must give an empty list and not a failure, so the optional is checked before the size.
    for (std::size_t count : {0u, 1u, 2u, 1000u}) {
        const auto ids = new_record_ids(count);
        ASSERT_TRUE(ids.has_value());
        ASSERT_EQ(ids->size(), count);
        for (const std::string& id : *ids) EXPECT_TRUE(url_safe_id(id)) << id;
        // A set merges equal ids, so its size reaches `count` when no two are the same.
        EXPECT_EQ(std::set<std::string>(ids->begin(), ids->end()).size(), count);
    }
}

TEST(NewRecordId, SixteenUrlSafeCharacters) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::optional<std::string> id = new_record_id();
        ASSERT_TRUE(id.has_value());
        ASSERT_EQ(id->size(), 16u);
        for (char c : *id) {
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_')
                << *id;
        }
        seen.insert(*id);
    }
    EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace orv::vault
