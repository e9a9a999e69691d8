// The argument records: both JSON forms, defaults, and which fault is
// reported first.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/bridge/args.hpp"
#include "parse.hpp"

namespace orv::app {
namespace {

using test::parse_json;

// Reads `input_json` under the key "input" with `read`; gives the reason of
// the rejection (the text after the command prefix), or "accepted".
std::string reason(std::string_view input_json, const std::function<void(Args&)>& read) {
    // `input_json` may be any JSON value, not just an object, because it is wrapped here as the
    // value of the one key `input`.
    const json::Value body = parse_json(std::string(R"({"input":)") + std::string(input_json) + "}");
    Args args("cmd", body);
    try {
        read(args);
    } catch (const ArgError& e) {
        const std::string text = e.what();
        const std::string prefix = "invalid args `input` for command `cmd`: ";
        // The prefix is compared apart from the rest, so the tables below can list the bare reason
        // while the key and command names are still checked for each rejected row.
        EXPECT_EQ(text.substr(0, prefix.size()), prefix);
        return text.substr(prefix.size());
    }
    return "accepted";
}

// These wrappers give the member readers the plain function-pointer type that `Case::read` needs.
// They drop the record they read, since the tables look at nothing but the rejection.
void entry_input(Args& a) { a.entry_input("input"); }
void totp_input(Args& a) { a.totp_input("input"); }
void password_options(Args& a) { a.password_options("input"); }
void passphrase_options(Args& a) { a.passphrase_options("input"); }
void entry_orders(Args& a) { a.entry_orders("input"); }

struct Case {
    const char* what;
    void (*read)(Args&);
    const char* input;
    const char* reason;
};

// The trace puts the row's description and input into a failure message. As the comparison does
// not abort, the remaining rows still run.
void check(const Case& c) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.input);
    EXPECT_EQ(reason(c.input, c.read), c.reason);
}

// The five fields an entry cannot do without, written without braces so that a test can place them
// alone in an object or after other keys.
constexpr const char* five = R"("name":"n","username":"u","password":"p","url":"w","note":"t")";

// An absent group or kind reads as an empty string and absent fields as an empty list. No kind
// such as `login` is filled in at this stage.
TEST(EntryInputRecord, RequiredFieldsOnlyTakeDefaults) {
    const json::Value body = parse_json(std::string(R"({"input":{)") + five + "}}");
    Args args("add_entry", body);
    const EntryInput in = args.entry_input("input");
    EXPECT_EQ(in.name, "n");
    EXPECT_EQ(in.username, "u");
    EXPECT_EQ(in.password, "p");
    EXPECT_EQ(in.url, "w");
    EXPECT_EQ(in.note, "t");
    EXPECT_EQ(in.group, "");
    EXPECT_EQ(in.kind, "");
    EXPECT_TRUE(in.fields.empty());
}

// `favorite` is not one of the record's eight fields and is skipped without an error. The two
// custom fields use different forms, an object and an array, within one list; the first leaves out
// `secret` and gets false, the second sets it by its third element.
TEST(EntryInputRecord, FullObjectWithFieldsAndExtraKeys) {
    const json::Value body =
        parse_json(std::string(R"({"input":{"favorite":true,"group":"Work","kind":"note",)") +
                   R"("fields":[{"label":"pin","value":"1234"},)" + R"(["q","a",true]],)" + five + "}}");
    Args args("update_entry", body);
    const EntryInput in = args.entry_input("input");
    EXPECT_EQ(in.group, "Work");
    EXPECT_EQ(in.kind, "note");
    ASSERT_EQ(in.fields.size(), 2u);
    EXPECT_EQ(in.fields[0].label, "pin");
    EXPECT_EQ(in.fields[0].value, "1234");
    EXPECT_FALSE(in.fields[0].secret);
    EXPECT_EQ(in.fields[1].label, "q");
    EXPECT_TRUE(in.fields[1].secret);
}

// Array elements are matched by position: name, username, password, url, note, group, kind,
// fields. The last three may be left off, so `a` stops after the note and gets an empty group. In
// `b` the nested custom field is itself an array of two, without its optional `secret`.
TEST(EntryInputRecord, ArrayFormTakesFiveToEight) {
    const json::Value body =
        parse_json(R"({"a":["n","u","p","w","t"],"b":["n","u","p","w","t","g","login",[["l","v"]]]})");
    Args args("add_entry", body);
    const EntryInput a = args.entry_input("a");
    EXPECT_EQ(a.note, "t");
    EXPECT_EQ(a.group, "");
    const EntryInput b = args.entry_input("b");
    EXPECT_EQ(b.group, "g");
    EXPECT_EQ(b.kind, "login");
    ASSERT_EQ(b.fields.size(), 1u);
    EXPECT_EQ(b.fields[0].value, "v");
}

// Rejections come in a fixed order that the page can observe. Present fields are read first, in
// sorted key order, so a wrong type wins over a missing field: `{"name":1}` complains about the
// integer although four other fields are absent. Missing fields are then reported in declared
// order, url before note.
TEST(EntryInputRecord, Rejections) {
    // Array lengths have two different messages. Four elements are too few, and the text names the
    // full count of 8 even though 5 would do; nine are too many and get `fewer elements`. A wrong
    // element is reported before a short length: `["n","u",false]` fails on the boolean, not on
    // having three elements. Custom fields follow the same pattern with a full count of 3.
    const Case cases[] = {
        {"missing note", entry_input, R"({"name":"n","username":"u","password":"p","url":"w"})",
         "missing field `note`"},
        {"missing url and note: declared order", entry_input, R"({"name":"n","username":"u","password":"p"})",
         "missing field `url`"},
        {"wrong field before missing ones", entry_input, R"({"name":1})",
         "invalid type: integer `1`, expected a string"},
        {"group null is no absence", entry_input,
         R"({"group":null,"name":"n","username":"u","password":"p","url":"w","note":"t"})",
         "invalid type: unit value, expected a string"},
        {"duplicate field", entry_input,
         R"({"name":"n","username":"u","password":"p","url":"w","note":"t","name":"m"})",
         "duplicate field `name`"},
        {"duplicate of a defaulted field", entry_input,
         R"({"kind":"a","name":"n","username":"u","password":"p","url":"w","note":"t","kind":"b"})",
         "duplicate field `kind`"},
        // Text and declared order both meet username first; the sorted walk meets password.
        {"sorted walk decides the first wrong field", entry_input,
         R"({"username":1,"password":2,"name":"n","url":"w","note":"t"})",
         "invalid type: integer `2`, expected a string"},
        {"sorted walk: fields before name", entry_input, R"({"name":5,"fields":5})",
         "invalid type: integer `5`, expected a sequence"},
        {"array of 4", entry_input, R"(["n","u","p","w"])",
         "invalid length 4, expected struct EntryInput with 8 elements"},
        {"array of 9", entry_input, R"(["n","u","p","w","t","g","k",[],"x"])",
         "invalid length 9, expected fewer elements in array"},
        {"array element of the wrong type", entry_input, R"(["n","u",false])",
         "invalid type: boolean `false`, expected a string"},
        {"fields not a list", entry_input,
         R"({"fields":{},"name":"n","username":"u","password":"p","url":"w","note":"t"})",
         "invalid type: map, expected a sequence"},
        {"custom field of the wrong type", entry_input,
         R"({"fields":["x"],"name":"n","username":"u","password":"p","url":"w","note":"t"})",
         R"(invalid type: string "x", expected struct CustomField)"},
        {"custom field without value", entry_input,
         R"({"fields":[{"label":"l"}],"name":"n","username":"u","password":"p","url":"w","note":"t"})",
         "missing field `value`"},
        {"custom field secret not a boolean", entry_input,
         R"({"fields":[{"label":"l","value":"v","secret":"yes"}],"name":"n","username":"u","password":"p","url":"w","note":"t"})",
         R"(invalid type: string "yes", expected a boolean)"},
        {"custom field array of 1", entry_input,
         R"({"fields":[["l"]],"name":"n","username":"u","password":"p","url":"w","note":"t"})",
         "invalid length 1, expected struct CustomField with 3 elements"},
        {"custom field array of 4", entry_input,
         R"({"fields":[["l","v",true,1]],"name":"n","username":"u","password":"p","url":"w","note":"t"})",
         "invalid length 4, expected fewer elements in array"},
    };
    for (const Case& c : cases) check(c);
}

// The array order is length, lowercase, uppercase, digits, symbols, and the object lists the same
// values backwards. Since neighbouring flags differ, reading two adjacent positions the wrong way
// round would show in either form.
TEST(PasswordOptionsRecord, ArrayOfFiveReadsLikeTheObject) {
    const json::Value body = parse_json(
        R"({"a":[20,true,false,true,false],"o":{"symbols":false,"digits":true,"uppercase":false,"lowercase":true,"length":20}})");
    Args args("generate_password", body);
    for (const char* key : {"a", "o"}) {
        SCOPED_TRACE(key);
        const PasswordOptions p = args.password_options(key);
        EXPECT_EQ(p.length, 20u);
        EXPECT_TRUE(p.lowercase);
        EXPECT_FALSE(p.uppercase);
        EXPECT_TRUE(p.digits);
        EXPECT_FALSE(p.symbols);
    }
}

// The four values are checked one by one; the two flags differ, so exchanging `capitalize` and
// `number` would fail.
TEST(PassphraseOptionsRecord, ReadsEveryField) {
    const json::Value body = parse_json(R"({"o":{"words":5,"separator":"-","capitalize":true,"number":false}})");
    Args args("generate_passphrase", body);
    const PassphraseOptions p = args.passphrase_options("o");
    EXPECT_EQ(p.words, 5u);
    EXPECT_EQ(p.separator, "-");
    EXPECT_TRUE(p.capitalize);
    EXPECT_FALSE(p.number);
}

// Unlike an entry, the option records have no defaults, so an array must have exactly 5 or 4
// elements and an object must name each field. `["20"]` is both too short and wrongly typed, and
// the element's type is what gets reported.
TEST(OptionsRecords, Rejections) {
    // The wording separates two faults of a number: `-1` is an integer outside the unsigned range
    // and gives `invalid value`, while text in its place gives `invalid type`.
    const Case cases[] = {
        {"password array of 4", password_options, "[20,true,true,true]",
         "invalid length 4, expected struct PasswordOptions with 5 elements"},
        {"element error comes before the length", password_options, R"(["20"])",
         R"(invalid type: string "20", expected u64)"},
        {"password array of 6", password_options, "[20,true,true,true,true,true]",
         "invalid length 6, expected fewer elements in array"},
        {"negative length", password_options,
         R"({"length":-1,"lowercase":true,"uppercase":true,"digits":true,"symbols":true})",
         "invalid value: integer `-1`, expected u64"},
        {"length missing", password_options, R"({"lowercase":true,"uppercase":true,"digits":true,"symbols":true})",
         "missing field `length`"},
        {"passphrase as text", passphrase_options, R"("x")",
         R"(invalid type: string "x", expected struct PassphraseOptions)"},
        {"passphrase array of 3", passphrase_options, R"([4,"-",true])",
         "invalid length 3, expected struct PassphraseOptions with 4 elements"},
        {"passphrase number not a boolean", passphrase_options,
         R"({"words":4,"separator":"-","capitalize":true,"number":1})",
         "invalid type: integer `1`, expected a boolean"},
    };
    for (const Case& c : cases) check(c);
}

// Digits must fit an unsigned 32-bit integer. 4294967296 is one above the top and is an `invalid
// value`, as is -1; 6.5 and the text "6" are not integers in JSON and are an `invalid type`. Text
// is not converted to a number.
TEST(TotpInputRecord, DigitsRange) {
    const Case cases[] = {
        {"fraction", totp_input, R"({"label":"l","issuer":"i","secret":"s","digits":6.5,"period":30})",
         "invalid type: floating point `6.5`, expected u32"},
        {"negative", totp_input, R"({"label":"l","issuer":"i","secret":"s","digits":-1,"period":30})",
         "invalid value: integer `-1`, expected u32"},
        {"above u32", totp_input, R"({"label":"l","issuer":"i","secret":"s","digits":4294967296,"period":30})",
         "invalid value: integer `4294967296`, expected u32"},
        {"string", totp_input, R"({"label":"l","issuer":"i","secret":"s","digits":"6","period":30})",
         R"(invalid type: string "6", expected u32)"},
        {"array of 4", totp_input, R"(["l","i","s",6])",
         "invalid length 4, expected struct TotpInput with 5 elements"},
    };
    for (const Case& c : cases) check(c);

    // Both ends of the range are accepted. The reader checks the number type alone, so zero digits
    // and a zero period pass through here; whether they make sense for a code is not decided at
    // this step.
    const json::Value body = parse_json(R"({"zero":{"label":"l","issuer":"i","secret":"s","digits":0,"period":0},)"
                                        R"("max":["l","i","s",4294967295,30]})");
    Args args("add_totp", body);
    const TotpInput zero = args.totp_input("zero");
    EXPECT_EQ(zero.digits, 0u);
    EXPECT_EQ(zero.period, 0u);
    const TotpInput max = args.totp_input("max");
    EXPECT_EQ(max.label, "l");
    EXPECT_EQ(max.issuer, "i");
    EXPECT_EQ(max.secret, "s");
    EXPECT_EQ(max.digits, 4294967295u);
    EXPECT_EQ(max.period, 30u);
}

// Both keys are required in each element, with no default for the group. An empty group must be
// written out: `{"id":"a","group":""}` is accepted, whereas `{"id":"b"}` is rejected.
TEST(EntryOrderList, NeedsIdAndGroup) {
    const Case cases[] = {
        {"element without group", entry_orders, R"([{"id":"a","group":""},{"id":"b"}])", "missing field `group`"},
        {"array element of 1", entry_orders, R"([["a"]])",
         "invalid length 1, expected struct EntryOrder with 2 elements"},
        {"array element of 3", entry_orders, R"([["a","g","x"]])",
         "invalid length 3, expected fewer elements in array"},
        {"element of the wrong type", entry_orders, R"([null])",
         "invalid type: unit value, expected struct EntryOrder"},
    };
    for (const Case& c : cases) check(c);

    // Object and array elements may be mixed, keys may come in either order, and the result keeps
    // the order of the list. An empty list is a valid value that yields no elements.
    const json::Value body = parse_json(R"({"order":[{"group":"g","id":"a"},["b",""]],"none":[]})");
    Args args("reorder_entries", body);
    const std::vector<EntryOrder> order = args.entry_orders("order");
    // The size is asserted rather than expected, because the indexing below would be out of range
    // on a shorter list.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].id, "a");
    EXPECT_EQ(order[0].group, "g");
    EXPECT_EQ(order[1].id, "b");
    EXPECT_EQ(order[1].group, "");
    EXPECT_TRUE(args.entry_orders("none").empty());
}

// The template called directly must build the same full text as a reader of `Args`, with the
// command and key names in the prefix. Two elements out of five trigger the length message.
TEST(ExtractArgument, FreeFunctionGivesTheSameText) {
    const json::Value body = parse_json(R"({"options":[20,true]})");
    try {
        extract_argument<PasswordOptions>("generate_password", body, "options");
        // Reached if nothing was thrown; without it an accepted value would let the test pass.
        ADD_FAILURE() << "accepted";
    } catch (const ArgError& e) {
        EXPECT_STREQ(e.what(),
                     "invalid args `options` for command `generate_password`: "
                     "invalid length 2, expected struct PasswordOptions with 5 elements");
    }
}

}  // namespace
}  // namespace orv::app
