// Top-level parameters: missing keys, wrong JSON types and the found-value
// descriptions the page sees.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/bridge/args.hpp"
#include "parse.hpp"

namespace orv::app {
namespace {

using test::parse_json;

// The rejection text of reading one parameter, or "accepted".
std::string rejection(std::string_view command, std::string_view body_text,
                      const std::function<void(Args&)>& read) {
    // The text is the whole body, not the value of one key, which lets a test pass a body that is
    // not an object.
    const json::Value body = parse_json(body_text);
    Args args(command, body);
    try {
        read(args);
    } catch (const ArgError& e) {
        return e.what();
    }
    return "accepted";
}

std::string prefix(std::string_view key, std::string_view command) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
}

// Key matching is case-sensitive, so `masterpassword` does not count. A body that is no object,
// even a string spelling the key, is treated as one without the key and does not get a type error
// of its own.
TEST(Args, MissingKeyNamesKeyAndCommand) {
    const std::string expected =
        prefix("masterPassword", "unlock_vault") + "command unlock_vault missing required key masterPassword";
    for (const char* body : {"{}", R"({"masterpassword":"x","other":1})", "[]", "null", R"("masterPassword")"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(rejection("unlock_vault", body, [](Args& a) { a.secret("masterPassword"); }), expected);
    }
}

struct Found {
    const char* json;
    const char* found;
    // Kinds that accept the value, so the row is not a wrong type for them.
    bool text_ok, bool_ok, int_ok, record_ok;
};

// The record column is true for both the array and the object, since either form may hold a
// record. `[1]` and `{}` would still be rejected as records, but for their contents. 6.5 and null
// fit no column.
const Found found_values[] = {
    {R"("abc")", R"(string "abc")", true, false, false, false},
    {"5", "integer `5`", false, false, true, false},
    {"-1", "integer `-1`", false, false, true, false},
    {"6.5", "floating point `6.5`", false, false, false, false},
    {"true", "boolean `true`", false, true, false, false},
    {"false", "boolean `false`", false, true, false, false},
    {"null", "unit value", false, false, false, false},
    {"[1]", "sequence", false, false, false, true},
    {"{}", "map", false, false, false, true},
};

TEST(Args, WrongTypeOfEveryKind) {
    struct Param {
        const char* expected;
        // Names the column of `Found` that applies to this reader, so one loop can serve readers
        // with different accepted types.
        bool Found::*accepts;
        std::function<void(Args&)> read;
    };
    const Param params[] = {
        {"a string", &Found::text_ok, [](Args& a) { a.text("v"); }},
        {"a string", &Found::text_ok, [](Args& a) { a.secret("v"); }},
        {"a boolean", &Found::bool_ok, [](Args& a) { a.boolean("v"); }},
        {"i64", &Found::int_ok, [](Args& a) { a.int64("v"); }},
        {"struct TotpInput", &Found::record_ok, [](Args& a) { a.totp_input("v"); }},
        {"struct EntryInput", &Found::record_ok, [](Args& a) { a.entry_input("v"); }},
        {"struct PasswordOptions", &Found::record_ok, [](Args& a) { a.password_options("v"); }},
        {"struct PassphraseOptions", &Found::record_ok, [](Args& a) { a.passphrase_options("v"); }},
    };
    // Eight readers against nine values make 72 pairs; 14 are skipped because the type fits, and
    // 58 are checked.
    for (const Param& p : params) {
        for (const Found& f : found_values) {
            if (f.*p.accepts) continue;
            SCOPED_TRACE(std::string(p.expected) + " <- " + f.json);
            const std::string body = std::string(R"({"v":)") + f.json + "}";
            EXPECT_EQ(rejection("some_command", body, p.read),
                      prefix("v", "some_command") + "invalid type: " + f.found + ", expected " + p.expected);
        }
    }
}

TEST(Args, ListsNeedAnArray) {
    for (const Found& f : found_values) {
        // An array would get past the type check and `[1]` would then fail on its element, with
        // another text. The empty object stays in, as a map is no list.
        if (f.json[0] == '[') continue;
        SCOPED_TRACE(f.json);
        const std::string body = std::string(R"({"order":)") + f.json + "}";
        const std::string expected =
            prefix("order", "reorder_groups") + "invalid type: " + f.found + ", expected a sequence";
        EXPECT_EQ(rejection("reorder_groups", body, [](Args& a) { a.texts("order"); }), expected);
        EXPECT_EQ(rejection("reorder_groups", body, [](Args& a) { a.entry_orders("order"); }), expected);
    }
}

TEST(Args, StringsAreDescribedWithDebugEscapes) {
    const struct {
        const char* json;
        const char* found;
    } rows[] = {
        {R"("")", R"(string "")"},
        {R"("a\"b\\c")", R"(string "a\"b\\c")"},
        {R"("l1\nl2\r\t")", R"(string "l1\nl2\r\t")"},
        {R"("nul\u0000")", R"(string "nul\0")"},
        {R"("\u0001\u001b\u007f")", R"(string "\u{1}\u{1b}\u{7f}")"},
        {R"("it's /")", R"(string "it's /")"},
        {R"("\u00e9t\u00e9 \ud83d\ude00")", "string \"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        const std::string body = std::string(R"({"on":)") + row.json + "}";
        EXPECT_EQ(rejection("set_discreet", body, [](Args& a) { a.boolean("on"); }),
                  prefix("on", "set_discreet") + "invalid type: " + row.found + ", expected a boolean");
    }
}

// One above the largest value is still an integer, so it is an `invalid value`. A number written
// with a fraction or exponent counts as floating point even when it is whole: `1e2` is rejected
// and shown as `100.0`, and `-0.0` keeps its sign.
TEST(Args, Int64Range) {
    const struct {
        const char* json;
        std::int64_t value;
        const char* reason;  // nullptr: accepted
    } rows[] = {
        {"-3", -3, nullptr},
        {"0", 0, nullptr},
        {"9223372036854775807", INT64_MAX, nullptr},
        {"-9223372036854775808", INT64_MIN, nullptr},
        {"9223372036854775808", 0, "invalid value: integer `9223372036854775808`, expected i64"},
        {"1.5", 0, "invalid type: floating point `1.5`, expected i64"},
        {"1e2", 0, "invalid type: floating point `100.0`, expected i64"},
        {"-0.0", 0, "invalid type: floating point `-0.0`, expected i64"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        const json::Value body = parse_json(std::string(R"({"months":)") + row.json + "}");
        Args args("find_old", body);
        if (row.reason == nullptr) {
            EXPECT_EQ(args.int64("months"), row.value);
        } else {
            try {
                args.int64("months");
                ADD_FAILURE() << "accepted";
            } catch (const ArgError& e) {
                EXPECT_EQ(e.what(), prefix("months", "find_old") + row.reason);
            }
        }
    }
}

// The readers are called in another order than the keys appear, and the unread `zzz` is ignored.
// The list comes back as `b`, `a`, unsorted.
TEST(Args, ReadsValuesAndIgnoresOtherKeys) {
    const json::Value body = parse_json(
        R"({"zzz":[1,{"a":null}],"title":"Bloc-notes","on":false,"pw":"s3cr\u00e9t","order":["b","a"],"n":-7})");
    Args args("set_disguise", body);
    EXPECT_EQ(args.text("title"), "Bloc-notes");
    EXPECT_FALSE(args.boolean("on"));
    EXPECT_EQ(args.secret("pw").str(), "s3cr\xC3\xA9t");
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(args.texts("order"), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(args.int64("n"), -7);
}

// At the top level a repeated key is no error, unlike a repeated field inside a record. The
// earlier value is not even type-checked: `"x"` followed by `true` is accepted, and the reverse is
// rejected.
TEST(Args, RepeatedTopLevelKeyTakesTheLast) {
    EXPECT_EQ(rejection("set_discreet", R"({"on":"x","on":true})", [](Args& a) { EXPECT_TRUE(a.boolean("on")); }),
              "accepted");
    EXPECT_EQ(rejection("set_discreet", R"({"on":true,"on":"x"})", [](Args& a) { a.boolean("on"); }),
              prefix("on", "set_discreet") + R"(invalid type: string "x", expected a boolean)");
}

// One wrong element rejects the whole list, and the message describes the element without its
// position. An empty list is accepted.
TEST(Args, TextListElementsMustBeStrings) {
    EXPECT_EQ(rejection("reorder_groups", R"({"order":["a",1]})", [](Args& a) { a.texts("order"); }),
              prefix("order", "reorder_groups") + "invalid type: integer `1`, expected a string");
    const json::Value body = parse_json(R"({"order":[]})");
    Args args("reorder_groups", body);
    EXPECT_TRUE(args.texts("order").empty());
}

}  // namespace
}  // namespace orv::app
