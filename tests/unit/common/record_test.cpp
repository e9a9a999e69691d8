// The record reader as the stored-file readers use it: text-order walk,
// skipped unknown keys and defaults that lie before required fields.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/record.hpp"
#include "parse.hpp"
#include "vault/entry.hpp"

namespace orv::record_test {

// Shaped like a stored file header: a defaulted field ahead of required ones.
struct Header {
    std::string level = "normal";
    std::uint32_t cost = 0;
    std::string salt;
};

struct Peek {
    std::uint64_t version = 0;
};

// The order of this array is part of the format. An array input is matched by position, so level
// comes first, then cost, then salt.
constexpr std::array header_fields{
    record::defaulted<&Header::level>("level"),
    record::required<&Header::cost>("cost"),
    record::required<&Header::salt>("salt"),
};
constexpr auto header_shape = record::make_shape("Header", header_fields);
// The Tag<Header> parameter only carries the type, so overloads for different structs can share
// one name. This one sits in the namespace of Header, outside the unnamed one, where
// argument-dependent lookup can reach it.
const record::Shape& record_shape(record::Tag<Header>) { return header_shape; }

constexpr std::array peek_fields{record::required<&Peek::version>("version")};
constexpr auto peek_shape = record::make_shape("Peek", peek_fields);
const record::Shape& record_shape(record::Tag<Peek>) { return peek_shape; }

namespace {

using test::parse_json;

// Turns the outcome into text that a table row can compare. Input that reads without an error
// gives "accepted", which matches no expected message, so a missing failure shows up as a
// mismatch.
template <class T>
std::string failure(std::string_view text, record::KeyOrder order = record::KeyOrder::Text) {
    try {
        record::read<T>(parse_json(text), order);
    } catch (const record::Error& e) {
        return e.what();
    }
    return "accepted";
}

TEST(RecordReader, DefaultBeforeRequiredFields) {
    const Header h = record::read<Header>(parse_json(R"({"salt":"AA==","cost":3})"));
    EXPECT_EQ(h.level, "normal");
    EXPECT_EQ(h.cost, 3u);
    EXPECT_EQ(h.salt, "AA==");
    // The array form has no keys: "fort", 7 and "x" fill level, cost and salt in turn.
    const Header a = record::read<Header>(parse_json(R"(["fort",7,"x"])"));
    EXPECT_EQ(a.level, "fort");
    EXPECT_EQ(a.cost, 7u);
}

// Too few and too many elements are worded differently, and a count of one takes the singular
// "element". Key names are case-sensitive: "Cost" passes as an unknown key, so `cost` is then
// reported missing.
TEST(RecordReader, Failures) {
    const struct {
        const char* json;
        const char* message;
    } rows[] = {
        {"[]", "invalid length 0, expected struct Header with 3 elements"},
        {R"(["fort",7])", "invalid length 2, expected struct Header with 3 elements"},
        {R"(["fort",7,"x",1])", "invalid length 4, expected fewer elements in array"},
        {R"({"level":"a","cost":1})", "missing field `salt`"},
        {R"({"cost":1,"salt":"x","cost":2})", "duplicate field `cost`"},
        {"7", "invalid type: integer `7`, expected struct Header"},
        {R"({"Cost":1,"salt":"x"})", "missing field `cost`"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(failure<Header>(row.json), row.message);
    }
    EXPECT_EQ(failure<Peek>("[]"), "invalid length 0, expected struct Peek with 1 element");
}

TEST(RecordReader, UnknownKeysSkippedWhateverTheyHold) {
    // The "cost" nested inside "extra" must not be taken for the header's own, and a repeated
    // unknown key is no duplicate error.
    const Header h = record::read<Header>(
        parse_json(R"({"version":2,"extra":{"cost":"no"},"cost":1,"extra":[null,-1.5],"salt":"s","x":null})"));
    EXPECT_EQ(h.cost, 1u);
    EXPECT_EQ(h.salt, "s");
    EXPECT_EQ(record::read<Peek>(parse_json(R"({"data":"…","version":2})")).version, 2u);
}

// Both values have the wrong type, so the number in the message, 1 or 2, tells which key was
// visited first.
TEST(RecordReader, WalkOrderIsAnOption) {
    // Text order meets `value` first; sorted order meets `label` first.
    const char* text = R"({"value":1,"label":2})";
    EXPECT_EQ(failure<vault::CustomField>(text, record::KeyOrder::Text),
              "invalid type: integer `1`, expected a string");
    EXPECT_EQ(failure<vault::CustomField>(text, record::KeyOrder::Sorted),
              "invalid type: integer `2`, expected a string");
}

}  // namespace
}  // namespace orv::record_test
