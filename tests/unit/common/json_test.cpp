/*
 * Exercises a JSON library from both ends: text is read into a tree of Value nodes, and strings,
 * numbers and whole documents are written back out as text. Most reading tests hand a string to
 * the strict parse and then walk the tree through items and members; parse_for_records gets the
 * same kind of input but may leave a part as Kind::Unread where parse rejects the whole text. The
 * output tests compare exact bytes, and several feed the result back to parse to show that both
 * sides agree. Tests share small builders and table types but no state, so they can run in any
 * order.
 */
#include "common/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace orv::json {
namespace {

using namespace std::string_literals;

// Puts all openers before all closers, so nested(2, '[', ']') gives "[[]]". The depth must not be
// negative, because the cast would turn it into a huge length.
std::string nested(int depth, char open, char close) {
    return std::string(static_cast<std::size_t>(depth), open) +
           std::string(static_cast<std::size_t>(depth), close);
}

// Needs a depth of at least 1. With 0, the depth - 1 below becomes -1, which the cast turns into a
// length no string can have.
std::string nested_objects(int depth) {
    // {"a":{"a":...{}...}}: `depth` objects.
    std::string s;
    // Starts at 1 because the innermost {} is itself a level. Depth 3 takes two prefixes, then {},
    // then two closing braces: {"a":{"a":{}}}.
    for (int i = 1; i < depth; ++i) s += "{\"a\":";
    s += "{}";
    s += std::string(static_cast<std::size_t>(depth - 1), '}');
    return s;
}

struct Case {
    // Used only in failure messages, to tell which row of a table broke.
    const char* name;
    // A std::string rather than a char pointer, so that a row can carry NUL bytes inside its text.
    std::string text;
};

// ---------------------------------------------------------------- accepted

TEST(JsonParse, AcceptsTable) {
    // Several rows sit right on a limit whose other side is in the rejecting table: depth 127
    // against 128, U+10FFFF against the code point after it, U+D7FF and U+E000 on either side of
    // the surrogates. Change a limit and both tables have to move together.
    const std::vector<Case> cases = {
        {"null", "null"},
        {"true", "true"},
        {"false", "false"},
        {"zero", "0"},
        {"string", "\"abc\""},
        {"empty string", "\"\""},
        {"empty array", "[]"},
        {"empty object", "{}"},
        {"nested", "{\"a\":[1,{\"b\":null}],\"c\":\"d\"}"},
        {"space around", "   {}   "},
        {"tab around", "\t[]\t"},
        {"LF around", "\n1\n"},
        {"CR around", "\r\"x\"\r"},
        {"CRLF after", "true\r\n"},
        {"whitespace between tokens", "{ \"a\" :\t[ 1 ,\n2 ]\r}"},
        {"all escapes", "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u0041 \\u00e9 \\u20AC\""},
        {"surrogate pair", "\"\\ud83d\\ude00\""},
        {"escaped NUL", "\"a\\u0000b\""},
        {"DEL raw", "\"\x7f\""},
        {"two-byte UTF-8", "\"\xC3\xA9\""},
        {"three-byte UTF-8", "\"\xE2\x82\xAC\""},
        {"U+FFFF", "\"\xEF\xBF\xBF\""},
        {"U+D7FF", "\"\xED\x9F\xBF\""},
        {"U+E000", "\"\xEE\x80\x80\""},
        {"four-byte UTF-8", "\"\xF0\x9F\x98\x80\""},
        {"U+10FFFF", "\"\xF4\x8F\xBF\xBF\""},
        {"BOM char inside a string", "\"\xEF\xBB\xBF\""},
        {"BOM after a value's leading space is still a string", "[\"\xEF\xBB\xBF\"]"},
        {"depth 127 arrays", nested(127, '[', ']')},
        {"depth 127 objects", nested_objects(127)},
        {"exponent forms", "[1e2,1E2,1e+2,1e-2,-1.5e-3,0.0,0e0,-0]"},
        {"tiny number underflows to zero", "1e-400"},
        {"duplicates", "{\"a\":1,\"a\":2}"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto v = parse(c.text, &error);
        EXPECT_TRUE(v.has_value()) << c.name << ": " << error;
    }
}

// ---------------------------------------------------------------- rejected

TEST(JsonParse, RejectsTable) {
    // Rows with a NUL need the s suffix: without it the text would end at the NUL, and "{}\0"
    // would become the valid "{}". Some literals are split in two because a hex escape takes in
    // every hex digit after it, so \xA0 directly followed by 2 would be read as one escape that is
    // too large.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"only whitespace", " \t\r\n"},
        {"BOM before value", "\xEF\xBB\xBF{}"},
        {"BOM alone", "\xEF\xBB\xBF"},
        {"BOM after whitespace", " \xEF\xBB\xBF{}"},
        {"second value", "{} {}"},
        {"second number", "1 2"},
        {"trailing garbage", "{}x"},
        {"trailing comma char", "[1],"},
        {"trailing NUL", "{}\0"s},
        {"NUL then garbage", "{}\0{\"x\":1}"s},  // nlohmann's lexer would stop at the NUL
        {"NUL before value", "\0{}"s},
        {"form feed after", "{}\f"},
        {"form feed before", "\f{}"},
        {"vertical tab after", "{}\v"},
        {"NBSP after", "{}\xC2\xA0"},
        {"NBSP between tokens",
         "[1,\xC2\xA0"
         "2]"},
        {"unicode line separator after", "{}\xE2\x80\xA8"},
        {"form feed between tokens", "[1,\f2]"},
        {"depth 128 arrays", nested(128, '[', ']')},
        {"depth 128 objects", nested_objects(128)},
        {"unclosed array", "[1,2"},
        {"unclosed object", "{\"a\":1"},
        {"trailing comma array", "[1,]"},
        {"trailing comma object", "{\"a\":1,}"},
        {"leading comma", "[,1]"},
        {"missing colon", "{\"a\" 1}"},
        {"missing value", "{\"a\":}"},
        {"non-string key", "{1:2}"},
        {"single quotes", "'a'"},
        {"bare word", "abc"},
        {"True", "True"},
        {"nul", "nul"},
        {"nulls", "nulls"},
        {"NaN", "NaN"},
        {"Infinity", "Infinity"},
        {"comment", "[1]//x"},
        {"block comment", "/*x*/[1]"},
        {"mismatched brackets", "[1}"},
        {"stray close", "]"},
        {"unterminated string", "\"abc"},
        {"raw NUL in string", "\"a\0b\""s},
        {"raw LF in string", "\"a\nb\""},
        {"raw tab in string", "\"a\tb\""},
        {"raw 0x1f in string",
         "\"a\x1f"
         "b\""},
        {"bad escape", "\"\\x\""},
        {"escape apostrophe", "\"\\'\""},
        {"short \\u", "\"\\u12\""},
        {"non-hex \\u", "\"\\u12G4\""},
        {"backslash at end", "\"\\"},
        {"lone high surrogate", "\"\\ud800\""},
        {"lone high surrogate then text", "\"\\ud800abc\""},
        {"high surrogate then non-surrogate escape", "\"\\ud800\\u0041\""},
        {"two high surrogates", "\"\\ud800\\ud800\""},
        {"lone low surrogate", "\"\\udc00\""},
        {"reversed pair", "\"\\ude00\\ud83d\""},
        {"stray continuation byte", "\"\x80\""},
        {"lone lead byte", "\"\xC3\""},
        {"truncated three-byte", "\"\xE2\x82\""},
        {"overlong slash C0", "\"\xC0\xAF\""},
        {"overlong C1", "\"\xC1\xBF\""},
        {"overlong three-byte", "\"\xE0\x80\xAF\""},
        {"overlong four-byte", "\"\xF0\x80\x80\xAF\""},
        {"UTF-8 high surrogate", "\"\xED\xA0\x80\""},
        {"UTF-8 low surrogate", "\"\xED\xBF\xBF\""},
        {"UTF-8 surrogate pair", "\"\xED\xA0\xBD\xED\xB8\x80\""},
        {"beyond U+10FFFF", "\"\xF4\x90\x80\x80\""},
        {"F5 lead", "\"\xF5\x80\x80\x80\""},
        {"FF byte", "\"\xFF\""},
        {"FE byte", "\"\xFE\""},
        {"invalid UTF-8 in key", "{\"\xFF\":1}"},
        {"raw non-ASCII outside strings", "[\xC3\xA9]"},
        {"leading zero", "01"},
        {"double zero", "00"},
        {"negative leading zero", "-01"},
        {"trailing dot", "1."},
        {"leading dot", ".5"},
        {"plus sign", "+1"},
        {"minus alone", "-"},
        {"minus space", "- 1"},
        {"empty exponent", "1e"},
        {"exponent sign only", "1e+"},
        {"dot then exponent", "1.e5"},
        {"hex", "0x10"},
        {"overflowing float", "1E400"},
        {"overflowing negative float", "-1e400"},
        {"overflowing long integer", std::string(400, '9')},
    };
    for (const auto& c : cases) {
        std::string error;
        auto v = parse(c.text, &error);
        EXPECT_FALSE(v.has_value()) << c.name;
        // The reason is checked only for a text that was refused; if one was accepted by mistake,
        // the line above has already reported it.
        if (!v) {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

// Covers callers that leave out the error argument, for a failing text as well as a good one.
TEST(JsonParse, ErrorIsOptional) {
    EXPECT_FALSE(parse("[").has_value());
    EXPECT_TRUE(parse("[]").has_value());
}

// One string serves all four failures, and each check looks for a different word, so every call
// has to store its own reason.
TEST(JsonParse, ErrorReasonsAreShortAndDoNotQuoteTheInput) {
    std::string error;
    // The object is complete and valid, so the secret has been read by the time the stray x causes
    // the failure. The reason may say what went wrong but must not repeat that content.
    EXPECT_FALSE(parse("{\"password\":\"hunter2\"} x", &error));
    EXPECT_NE(error.find("trailing"), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    EXPECT_FALSE(parse("\xEF\xBB\xBF{}", &error));
    EXPECT_NE(error.find("byte-order mark"), std::string::npos) << error;
    EXPECT_FALSE(parse(nested(128, '[', ']'), &error));
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
    EXPECT_FALSE(parse("", &error));
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
}

TEST(JsonParse, HugeNestingFailsWithoutCrashing) {
    std::string error;
    // There are no closing brackets either, so finding "deep" in the reason shows that the depth
    // limit ended the read, not the end of the text.
    EXPECT_FALSE(parse(std::string(100000, '['), &error).has_value());
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
    EXPECT_FALSE(parse(std::string(100000, '{')).has_value());  // no key: fails at once
    std::string alternating;
    // Each round opens an array and an object, so both kinds must count towards one limit. After
    // 63 rounds 126 containers are open; the object of round 64 is the 128th and goes over.
    for (int i = 0; i < 100000; ++i) alternating += "[{\"k\":";
    EXPECT_FALSE(parse(alternating, &error).has_value());
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
    // Balanced this time, so depth is the only thing wrong with the text.
    EXPECT_FALSE(parse(nested(100000, '[', ']')).has_value());
}

TEST(JsonParse, DepthCountsOnlyOpenContainers) {
    // 126 levels, then many siblings at depth 127: still fine.
    std::string s(126, '[');
    // Each [] opens at level 127 and closes again. If closing did not lower the count, the second
    // sibling would count as level 128 and the text would be refused.
    for (int i = 0; i < 10; ++i) s += i == 0 ? "[]" : ",[]";
    s += std::string(126, ']');
    EXPECT_TRUE(parse(s).has_value());

    auto v = parse(nested(127, '[', ']'));
    ASSERT_TRUE(v);
    int depth = 0;
    // Points into the tree owned by v, so it is good only while v is alive and unchanged.
    const Value* cur = &*v;
    while (cur->is_array()) {
        // Counted before the empty check, so the innermost array is included: 126 arrays hold one
        // item each and the 127th holds none.
        ++depth;
        if (cur->items.empty()) break;
        ASSERT_EQ(cur->items.size(), 1u);
        cur = &cur->items[0];
    }
    EXPECT_EQ(depth, 127);
}

// ---------------------------------------------------------------- numbers

struct NumberCase {
    const char* text;
    Kind kind;
    // Only the field that matches kind is compared. The initializers go by position, so a Uint row
    // writes a 0 here first and a Float row writes two zeros before its value.
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double f = 0;
};

TEST(JsonParse, NumberClassification) {
    // Taken from numeric_limits because C++ has no negative literals: -9223372036854775808 would
    // be a minus applied to a number that does not fit a signed 64-bit integer.
    constexpr auto int_min = std::numeric_limits<std::int64_t>::min();
    constexpr auto uint_max = std::numeric_limits<std::uint64_t>::max();
    // Whole numbers without a minus are Uint up to 18446744073709551615, and negative ones are Int
    // down to -9223372036854775808. One step past either end turns into Float: 9223372036854775808
    // is still Uint, but -9223372036854775809 is not Int. A dot or an exponent makes a Float
    // whatever the value, so 1.0 and 1e2 are Floats, and -0 is the Uint 0.
    const std::vector<NumberCase> cases = {
        {"0", Kind::Uint, 0, 0},
        {"-0", Kind::Uint, 0, 0},
        {"1", Kind::Uint, 0, 1},
        {"42", Kind::Uint, 0, 42},
        {"-1", Kind::Int, -1},
        {"-42", Kind::Int, -42},
        {"9223372036854775807", Kind::Uint, 0, 9223372036854775807ull},
        {"9223372036854775808", Kind::Uint, 0, 9223372036854775808ull},
        {"-9223372036854775807", Kind::Int, -9223372036854775807ll},
        {"-9223372036854775808", Kind::Int, int_min},
        {"-9223372036854775809", Kind::Float, 0, 0, -9223372036854775809.0},
        {"18446744073709551615", Kind::Uint, 0, uint_max},
        {"18446744073709551616", Kind::Float, 0, 0, 18446744073709551616.0},
        {"-18446744073709551616", Kind::Float, 0, 0, -18446744073709551616.0},
        {"100000000000000000000000", Kind::Float, 0, 0, 1e23},
        {"65536.0", Kind::Float, 0, 0, 65536.0},
        {"1.0", Kind::Float, 0, 0, 1.0},
        {"1e2", Kind::Float, 0, 0, 100.0},
        {"1E2", Kind::Float, 0, 0, 100.0},
        {"1e+2", Kind::Float, 0, 0, 100.0},
        {"1e-2", Kind::Float, 0, 0, 0.01},
        {"0e0", Kind::Float, 0, 0, 0.0},
        {"-0.0", Kind::Float, 0, 0, -0.0},
        {"6.5", Kind::Float, 0, 0, 6.5},
        {"-1.5e-3", Kind::Float, 0, 0, -0.0015},
        {"0.1", Kind::Float, 0, 0, 0.1},
        {"1.7976931348623157e308", Kind::Float, 0, 0, 1.7976931348623157e308},
        {"5e-324", Kind::Float, 0, 0, 5e-324},
        {"1e-400", Kind::Float, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        std::string error;
        auto v = parse(c.text, &error);
        ASSERT_TRUE(v.has_value()) << c.text << ": " << error;
        EXPECT_EQ(v->kind, c.kind) << c.text;
        switch (c.kind) {
        case Kind::Int:
            EXPECT_EQ(v->int_value, c.i) << c.text;
            // Code that switches on the kind can rely on this: zero and positive numbers arrive as
            // Uint, even when they would fit an Int.
            EXPECT_LT(v->int_value, 0) << c.text;
            EXPECT_TRUE(v->is_integer());
            break;
        case Kind::Uint:
            EXPECT_EQ(v->uint_value, c.u) << c.text;
            EXPECT_TRUE(v->is_integer());
            break;
        case Kind::Float:
            EXPECT_EQ(v->float_value, c.f) << c.text;
            // Needed besides the comparison above, because -0.0 == 0.0 is true and a lost minus
            // sign would go unnoticed.
            EXPECT_EQ(std::signbit(v->float_value), std::signbit(c.f)) << c.text;
            EXPECT_FALSE(v->is_integer());
            break;
        // Reached only if a row is added with a kind that is not a number, which would otherwise
        // pass without its value being checked.
        default: ADD_FAILURE() << c.text;
        }
    }
}

TEST(JsonParse, NumbersInsideContainers) {
    // The smallest Int stands right before a closing brace, so the number has to end at the
    // bracket and still keep its full range.
    auto v = parse("[-1,2,3.5,{\"n\":-9223372036854775808}]");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->items.size(), 4u);
    EXPECT_EQ(v->items[0].kind, Kind::Int);
    EXPECT_EQ(v->items[1].kind, Kind::Uint);
    EXPECT_EQ(v->items[2].kind, Kind::Float);
    const Value* n = v->items[3].find_last("n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, Kind::Int);
    EXPECT_EQ(n->int_value, std::numeric_limits<std::int64_t>::min());
}

// ---------------------------------------------------------------- strings and structure

TEST(JsonParse, StringsAreUnescaped) {
    // The text mixes JSON escapes, written with a double backslash, and raw UTF-8 bytes, written
    // as \x. Both forms of é appear, and both must come out as the bytes C3 A9; the surrogate pair
    // becomes one four-byte character.
    auto v = parse("{\"k\\u00e9y\\n\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u0000\\u20ac\\ud83d\\ude00\xC3\xA9\"}");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->members.size(), 1u);
    EXPECT_EQ(v->members[0].first, "k\xC3\xA9y\n");
    EXPECT_EQ(v->members[0].second.kind, Kind::String);
    // The s suffix keeps what follows the NUL. Without it the expected text would stop there.
    EXPECT_EQ(v->members[0].second.text, "a\"b\\c/d\b\f\n\r\t\0\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9"s);
}

TEST(JsonParse, ValuesHaveTheirKinds) {
    auto v = parse("[null,true,false,\"s\",[],{}]");
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->is_array());
    ASSERT_EQ(v->items.size(), 6u);
    EXPECT_EQ(v->items[0].kind, Kind::Null);
    EXPECT_EQ(v->items[1].kind, Kind::Bool);
    EXPECT_TRUE(v->items[1].boolean);
    EXPECT_EQ(v->items[2].kind, Kind::Bool);
    EXPECT_FALSE(v->items[2].boolean);
    EXPECT_TRUE(v->items[3].is_string());
    EXPECT_EQ(v->items[3].text, "s");
    EXPECT_TRUE(v->items[4].is_array());
    // Empty containers are told apart by kind alone, as items and members are empty in both.
    EXPECT_TRUE(v->items[4].items.empty());
    EXPECT_TRUE(v->items[5].is_object());
    EXPECT_TRUE(v->items[5].members.empty());
}

// The reader keeps repeated names instead of merging them, so callers choose: count shows that a
// name is repeated, and find_last takes the value that came last.
TEST(JsonParse, DuplicatesKeptInOrder) {
    auto v = parse("{\"a\":1,\"b\":2,\"a\":3,\"c\":{\"a\":4}}");
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->is_object());
    ASSERT_EQ(v->members.size(), 4u);
    EXPECT_EQ(v->members[0].first, "a");
    EXPECT_EQ(v->members[0].second.uint_value, 1u);
    EXPECT_EQ(v->members[1].first, "b");
    EXPECT_EQ(v->members[2].first, "a");
    EXPECT_EQ(v->members[2].second.uint_value, 3u);
    EXPECT_EQ(v->members[3].first, "c");

    // The "a" inside "c" is not counted, since only the object's own members are looked at: 2, not
    // 3.
    EXPECT_EQ(v->count("a"), 2u);
    EXPECT_EQ(v->count("b"), 1u);
    EXPECT_EQ(v->count("z"), 0u);
    const Value* a = v->find_last("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->uint_value, 3u);
    // Compares addresses: the result points at the stored member and is not a copy, so it must not
    // be used after v is gone.
    EXPECT_EQ(a, &v->members[2].second);
    EXPECT_EQ(v->find_last("z"), nullptr);
    // Names are matched with case.
    EXPECT_EQ(v->find_last("A"), nullptr);

    auto arr = parse("[1]");
    ASSERT_TRUE(arr);
    // Asking something other than an object for a member gives null or 0, so callers need not test
    // the kind first.
    EXPECT_EQ(arr->find_last("a"), nullptr);
    EXPECT_EQ(arr->count("a"), 0u);
    Value null_value;
    EXPECT_EQ(null_value.find_last(""), nullptr);
}

TEST(JsonParse, LargePayload) {
    // About 5 MB of records; checks the result, not the time.
    std::string text = "[";
    const int n = 60000;
    for (int i = 0; i < n; ++i) {
        // A comma goes before every record but the first, because a trailing comma would make the
        // array invalid.
        if (i) text += ',';
        text += "{\"id\":\"entry-" + std::to_string(i) +
                "\",\"title\":\"Caf\xC3\xA9 \\u00e9 \\\"quoted\\\" title\",\"n\":" + std::to_string(i) +
                ",\"f\":-1.25e3,\"tags\":[\"a\",\"b\",true,null]}";
    }
    text += "]";
    // Guards the test itself: if the records were made shorter, it would no longer cover a text of
    // this size.
    ASSERT_GT(text.size(), 5'000'000u);
    std::string error;
    auto v = parse(text, &error);
    ASSERT_TRUE(v) << error;
    ASSERT_EQ(v->items.size(), static_cast<std::size_t>(n));
    const Value& last = v->items.back();
    EXPECT_EQ(last.find_last("id")->text, "entry-" + std::to_string(n - 1));
    EXPECT_EQ(last.find_last("title")->text, "Caf\xC3\xA9 \xC3\xA9 \"quoted\" title");
    EXPECT_EQ(last.find_last("n")->uint_value, static_cast<std::uint64_t>(n - 1));
    EXPECT_EQ(last.find_last("f")->float_value, -1250.0);

    // Built in place: prepending to a temporary trips GCC 12's -Wrestrict at -O3.
    std::string big(5'000'002, 'x');
    // Overwrites the first and last x with quotes, so 5,000,002 characters leave a string of
    // 5,000,000.
    big.front() = big.back() = '"';
    auto s = parse(big);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text.size(), 5'000'000u);
}

// ---------------------------------------------------------------- values records may skip

// The value at `path` (member names or item indexes as text), or null.
const Value* at(const Value& root, const std::vector<std::string>& path) {
    // With an empty path the loop does not run and the root itself is returned.
    const Value* cur = &root;
    for (const std::string& step : path) {
        if (cur->is_array()) {
            // Inside an array the step has to be a number; std::stoul throws on other text, which
            // fails the test.
            const std::size_t i = std::stoul(step);
            if (i >= cur->items.size()) return nullptr;
            cur = &cur->items[i];
        } else {
            // For a repeated name this follows the last one.
            cur = cur->find_last(step);
            if (cur == nullptr) return nullptr;
        }
    }
    return cur;
}

TEST(JsonParseForRecords, DeepValuesAreScannedAndLeftUnread) {
    for (const int depth : {126, 127, 128, 500, 1000, 100000}) {
        SCOPED_TRACE(depth);
        // Under the root object: the value's innermost level is depth + 1.
        const std::string arrays = "{\"a\":" + nested(depth, '[', ']') + ",\"b\":\"x\"}";
        // The root object is level 1, so a value nested depth times reaches level depth + 1. Depth
        // 126 ends at 127 and is accepted by the strict reader; depth 127 ends at 128 and is not.
        EXPECT_EQ(parse(arrays).has_value(), depth + 1 <= max_depth);
        auto v = parse_for_records(arrays);
        ASSERT_TRUE(v);
        EXPECT_EQ(at(*v, {"b"})->text, "x");  // what follows is still read
        // Levels 1..127 are built; the container at level 128 is unread.
        const Value* cur = at(*v, {"a"});
        // The value of "a" is already one level below the root.
        int level = 2;
        // Stops at an empty array, which is the true innermost one, or at a value that is not an
        // array, which is where building was given up.
        while (cur->is_array() && !cur->items.empty()) {
            cur = &cur->items[0];
            ++level;
        }
        if (depth + 1 <= max_depth) {
            EXPECT_TRUE(cur->is_array());
            EXPECT_EQ(level, depth + 1);
        } else {
            EXPECT_EQ(cur->kind, Kind::Unread);
            // The unread mark stands at level 128 however deep the text goes on, so 127 and 100000
            // give the same tree.
            EXPECT_EQ(level, max_depth + 1);
        }
    }
    // Objects, mixed with scalars of every kind, deep in a skipped value.
    std::string mixed = "{\"k\":";
    // Each round opens an object and an array, 1200 levels in all below the root, and leaves a
    // comma behind that the next round or the final {} has to follow.
    for (int i = 0; i < 600; ++i) mixed += "{\"o\":[1,-2.5e3,true,null,\"s\\u00e9\\ud83d\\ude00\",";
    mixed += "{}";
    for (int i = 0; i < 600; ++i) mixed += "]}";
    mixed += "}";
    // Shows that the text really is beyond the strict limit, so the next line does test skipping.
    EXPECT_FALSE(parse(mixed));
    EXPECT_TRUE(parse_for_records(mixed));
}

TEST(JsonParseForRecords, SkippedValuesStillFollowTheSyntax) {
    // 200 levels are well past the limit, so whatever a row puts inside the brackets lies in the
    // part that is skipped and not built.
    const std::string deep(200, '[');
    const std::string undeep(200, ']');
    // Skipping is no excuse for broken syntax: these fail the whole text instead of leaving one
    // value unread. In the shallow row the byte FF alone would only make the string unread, but
    // the raw control character after it is a syntax error and decides the outcome.
    const std::vector<Case> cases = {
        {"mismatched bracket", "{\"a\":" + deep + "}" + std::string(199, ']') + "}"},
        {"unclosed", "{\"a\":" + deep},
        {"trailing comma", "{\"a\":" + deep + "1," + undeep + "}"},
        {"missing colon", "{\"a\":" + deep + "{\"k\" 1}" + undeep + "}"},
        {"non-string key", "{\"a\":" + deep + "{1:2}" + undeep + "}"},
        {"bad literal", "{\"a\":" + deep + "nul" + undeep + "}"},
        {"bad number", "{\"a\":" + deep + "01" + undeep + "}"},
        {"raw control character", "{\"a\":" + deep + "\"a\nb\"" + undeep + "}"},
        {"bad escape", "{\"a\":" + deep + "\"\\x\"" + undeep + "}"},
        {"short \\u escape", "{\"a\":" + deep + "\"\\u12\"" + undeep + "}"},
        {"unterminated string", "{\"a\":" + deep + "\"abc"},
        {"trailing garbage", "{\"a\":" + deep + undeep + "}x"},
        {"raw control character in a shallow string", "{\"a\":\"\xff\x01\"}"},
        {"byte-order mark", "\xEF\xBB\xBF{\"a\":" + deep + undeep + "}"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parse_for_records(c.text).has_value()) << c.name;
    }
}

TEST(JsonParseForRecords, TextsThatAreNotUnicodeAreLeftUnread) {
    // A bad string value is itself unread. A bad key leaves no name for its member, so the whole
    // object around it becomes unread; in the last row that is the root, although "b" was already
    // read without trouble.
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> unread;  // path of the unread value ({} = the root)
    } cases[] = {
        {"invalid byte", "{\"a\":\"x\xffy\",\"b\":\"\xc3\xa9\"}", {"a"}},
        {"overlong", "{\"a\":\"\xc0\x80\",\"b\":\"\xc3\xa9\"}", {"a"}},
        {"encoded surrogate", "{\"a\":\"\xed\xa0\x80\",\"b\":\"\xc3\xa9\"}", {"a"}},
        {"truncated sequence", "{\"a\":\"\xe2\x82\",\"b\":\"\xc3\xa9\"}", {"a"}},
        {"lone low surrogate escape", "{\"a\":\"\\udc00\",\"b\":\"\xc3\xa9\"}", {"a"}},
        {"lone high surrogate escape", "{\"a\":\"\\ud800x\",\"b\":\"\xc3\xa9\"}", {"a"}},
        {"high surrogate then no low", "{\"a\":\"\\ud800\\u0041\",\"b\":\"\xc3\xa9\"}", {"a"}},
        {"array item", "[\"\xff\",\"\xc3\xa9\"]", {"0"}},
        {"object key", "[{\"\xff\":1},\"\xc3\xa9\"]", {"0"}},
        {"root key", "{\"b\":\"\xc3\xa9\",\"\xff\":1}", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The strict reader refuses the same text, which is the difference between the two
        // readers.
        EXPECT_FALSE(parse(c.text));
        auto v = parse_for_records(c.text);
        ASSERT_TRUE(v);
        const Value* unread = at(*v, c.unread);
        ASSERT_NE(unread, nullptr);
        EXPECT_EQ(unread->kind, Kind::Unread);
        // The part that was decoded before the bad byte, such as the x in the first row, must not
        // be left behind.
        EXPECT_TRUE(unread->text.empty());
        // When the root is unread there is no neighbour to look at.
        if (!c.unread.empty()) {
            // Its valid neighbour is decoded as usual.
            const Value* good = v->is_array() ? &v->items[1] : v->find_last("b");
            EXPECT_EQ(good->text, "\xc3\xa9");
        }
    }
    // Valid texts read exactly as the strict reader reads them.
    const std::string valid = "{\"a\":[\"\\ud83d\\ude00\",\"\xf0\x9f\x98\x80\",{\"k\":\"\\n\"}]}";
    // An escaped surrogate pair, compared between the two readers; the last check covers an escape
    // deeper in the tree.
    EXPECT_EQ(parse_for_records(valid)->members[0].second.items[0].text,
              parse(valid)->members[0].second.items[0].text);
    EXPECT_EQ(parse_for_records(valid)->members[0].second.items[2].members[0].second.text, "\n");
}

// ---------------------------------------------------------------- wipe

TEST(JsonScan, AsciiRunEndsAtTheFirstByteAReaderMustLookAt) {
    // Each byte that ends a run, at every place in and around the words the
    // scan reads at once, after each kind of plain byte.
    const unsigned char stops[] = {'"', '\\', 0x00, 0x1F, 0x80, 0xC3, 0xFF};
    // Most of these are direct neighbours of a stop byte: ! and # lie around the quote, [ and ]
    // around the backslash, the space just above 0x1F, and 0x7F just below 0x80. A word-wide test
    // that is off by one, or that spills into the next byte, fails on them.
    const char fillers[] = {' ', '!', '#', '[', ']', '~', 0x7F, 'A'};
    for (char filler : fillers) {
        // Length 0 covers the empty range, where start and end are the same pointer; 40 is five
        // full eight-byte words, and the lengths between leave every possible remainder.
        for (std::size_t len = 0; len <= 40; ++len) {
            const std::string plain(len, filler);
            EXPECT_EQ(ascii_run_end(plain.data(), plain.data() + len), plain.data() + len) << len;
            for (unsigned char stop : stops) {
                for (std::size_t at = 0; at < len; ++at) {
                    std::string text = plain;
                    text[at] = static_cast<char>(stop);
                    // A second stop at the end checks that the first one is reported, also when
                    // both fall in the same word.
                    if (at + 1 < len) text[len - 1] = static_cast<char>(stop);
                    SCOPED_TRACE(testing::Message() << "filler " << int(filler) << " stop " << int(stop) << " at "
                                                    << at << " of " << len);
                    EXPECT_EQ(ascii_run_end(text.data(), text.data() + len), text.data() + at);
                }
            }
        }
    }
    // Every other byte below 0x80 is plain.
    std::string all;
    // Leaves 94 bytes: the 96 from 0x20 to 0x7F without the quote and the backslash.
    for (int b = 0x20; b < 0x80; ++b) {
        if (b != '"' && b != '\\') all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(ascii_run_end(all.data(), all.data() + all.size()), all.data() + all.size());
}

TEST(JsonWipe, EmptiesEveryString) {
    auto v = parse(
        "{\"secret key\":\"hunter2 is a long password text\",\"list\":[\"a\",{\"k\":\"v\"},[\"deep\"]],"
        "\"n\":5}");
    ASSERT_TRUE(v);
    wipe(*v);
    // An explicit stack instead of recursion; the order of the visits does not matter, because
    // only emptiness and a total are checked.
    std::vector<const Value*> pending{&*v};
    std::size_t strings_seen = 0;
    while (!pending.empty()) {
        const Value* cur = pending.back();
        pending.pop_back();
        EXPECT_TRUE(cur->text.empty());
        for (const auto& item : cur->items) pending.push_back(&item);
        for (const auto& m : cur->members) {
            EXPECT_TRUE(m.first.empty());
            ++strings_seen;
            pending.push_back(&m.second);
        }
        if (cur->kind == Kind::String) ++strings_seen;
    }
    // The keys are "secret key", "list", "k" and "n"; the string values are the password text,
    // "a", "v" and "deep". Counting them guards against a wipe that simply drops the nodes, which
    // would leave nothing to find fault with.
    EXPECT_EQ(strings_seen, 8u);  // 4 keys + 4 string values, structure kept
    ASSERT_EQ(v->members.size(), 3u);
    // Numbers stay as they were; only text is emptied.
    EXPECT_EQ(v->members[2].second.uint_value, 5u);
}

TEST(JsonWipe, ZeroesTheWholeBuffer) {
    Value v;
    v.kind = Kind::String;
    v.text = std::string(100, 's');
    // Shrinking only moves the end: index 10 gets the terminator, while 11 to 99 still hold the
    // letter s. Clearing just size() bytes would leave those behind.
    v.text.resize(10);  // capacity still holds the old bytes
    // Pointer and capacity are taken before the wipe, as the check is about this very buffer.
    const char* buffer = v.text.data();
    const std::size_t capacity = v.text.capacity();
    wipe(v);
    EXPECT_TRUE(v.text.empty());
    // Has to be an ASSERT: if the string had moved to another buffer, the loop below would read
    // memory that is no longer its own.
    ASSERT_EQ(v.text.data(), buffer);  // wipe keeps the buffer
    for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(buffer[i], '\0') << i;
}

// ---------------------------------------------------------------- quoting

TEST(JsonQuote, Table) {
    struct Q {
        std::string in;
        std::string out;
    };
    const std::vector<Q> cases = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"a/b", "\"a/b\""},
        {"\n", "\"\\n\""},
        {"\r\t\b\f", "\"\\r\\t\\b\\f\""},
        {"\x01", "\"\\u0001\""},
        {"\x1f", "\"\\u001f\""},
        {"\x0b", "\"\\u000b\""},
        {"\0"s, "\"\\u0000\""},
        {"\x7f", "\"\x7f\""},
        {"\xC3\xA9", "\"\xC3\xA9\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
        {"x\"\\\ny", "\"x\\\"\\\\\\ny\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::quoted(c.in), c.out) << c.in;
        // Starts with text in place to show that append_quoted adds to the string and does not
        // replace it.
        std::string appended = "pre";
        append_quoted(appended, c.in);
        EXPECT_EQ(appended, "pre" + c.out);
    }
}

// The escaping of append_quoted, one byte at a time.
std::string quoted_bytewise(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        // Where char is signed, the byte 0x80 would be negative, count as less than 0x20 and be
        // escaped by mistake.
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20) {
                // Exactly enough: a backslash, the u, four digits and the terminator.
                char esc[7];
                std::snprintf(esc, sizeof esc, "\\u%04x", b);
                out += esc;
            } else {
                // Takes bytes of 0x80 and above too, whether or not they form valid UTF-8; quoting
                // does not check this.
                out.push_back(c);
            }
        }
    }
    return out + "\"";
}

TEST(JsonQuote, EveryByteAtEveryPlaceOfLongRuns) {
    // Runs are scanned eight bytes at a time: each byte value is placed at
    // every offset of texts longer than one word, among plain and high bytes.
    for (const char filler : {'a', '\x80', '\xff', '~', ' '}) {
        // One below, at and one above one and two words, then 31, which is three words and a tail
        // of seven. An error in handing over from whole words to the tail shows at one of these.
        for (std::size_t length : {7u, 8u, 9u, 15u, 16u, 17u, 31u}) {
            for (std::size_t at = 0; at < length; ++at) {
                for (int b = 0; b < 256; ++b) {
                    std::string text(length, filler);
                    text[at] = static_cast<char>(b);
                    // Stops at the first mismatch, since 131,840 strings are compared and one
                    // fault could otherwise be reported thousands of times.
                    ASSERT_EQ(json::quoted(text), quoted_bytewise(text)) << "byte " << b << " at " << at;
                }
            }
        }
    }
    std::string mixed;
    // 37 and 256 have no common factor, so every byte value turns up once before the sequence
    // repeats; 1000 steps make nearly four rounds.
    for (int i = 0; i < 1000; ++i) mixed.push_back(static_cast<char>((i * 37) % 256));
    std::string appended = "pre";
    append_quoted(appended, mixed);
    EXPECT_EQ(appended, "pre" + quoted_bytewise(mixed));
}

TEST(JsonQuote, RoundTripsThroughTheReader) {
    std::string all;
    for (int b = 0; b < 0x80; ++b) all.push_back(static_cast<char>(b));
    // Whole characters of two, three and four bytes, as parse would refuse loose high bytes.
    all += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    auto v = parse(json::quoted(all));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, all);
}

// ---------------------------------------------------------------- format_double

TEST(JsonFormatDouble, Table) {
    // Shortest round-trip text from std::to_chars; ".0" is added only when
    // that text is a plain digit string.
    struct F {
        double d;
        const char* out;
    };
    // 65536 prints as bare digits and gets ".0", while 1e+20 already has an exponent and stays as
    // it is. 18446744073709551616 stays in digits because its 20 characters are shorter than the
    // 22 of 1.8446744073709552e+19. The infinities are not digits, so nothing is added to them.
    const std::vector<F> cases = {
        {6.5, "6.5"},
        {3.0, "3.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-2.0, "-2.0"},
        {65536.0, "65536.0"},
        {0.1, "0.1"},
        {1e20, "1e+20"},
        {1e16, "1e+16"},
        {123456.0, "123456.0"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
        {18446744073709551616.0, "18446744073709551616.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_double(c.d), c.out) << c.out;
    // Only looks for the word, so a sign before it would be accepted.
    EXPECT_NE(format_double(std::nan("")).find("nan"), std::string::npos);
}

TEST(JsonFormatDouble, ReadsBack) {
    // Finite values only, since inf and nan are not JSON and parse would refuse them.
    for (double d : {6.5, 0.1, 1.0 / 3, 1e20, 123456789.125, -2.5e-10, 1.7976931348623157e308}) {
        auto v = parse(format_double(d));
        ASSERT_TRUE(v) << format_double(d);
        // The dot or exponent in the text is what keeps the kind: a bare 3 would come back as
        // Uint.
        EXPECT_EQ(v->kind, Kind::Float);
        EXPECT_EQ(v->float_value, d);
    }
}

// ---------------------------------------------------------------- writer

TEST(JsonWriter, ExactOutput) {
    std::string out;
    Writer w(out);
    w.begin_object();
    // Each call hands back the writer, so calls can be chained. Commas come from the writer and
    // not from the caller.
    w.key("a").begin_array().integer(1).boolean(true).null().string("x").end_array();
    w.key("b").begin_object().end_object();
    w.end_object();
    EXPECT_EQ(out, "{\"a\":[1,true,null,\"x\"],\"b\":{}}");
}

TEST(JsonWriter, NumbersAndRaw) {
    std::string out;
    Writer w(out);
    // The raw text goes in unchanged, with its inner blank, yet counts as one item and so gets
    // commas around it. The 7 after a closed inner array needs a comma too, which gives [[],7].
    w.begin_array()
        .integer(-5)
        .integer(0)
        .integer(std::numeric_limits<std::int64_t>::min())
        .integer(std::numeric_limits<std::int64_t>::max())
        .unsigned_integer(std::numeric_limits<std::uint64_t>::max())
        .boolean(false)
        .raw("{\"r\":[1, 2]}")
        .begin_array()
        .end_array()
        .begin_array()
        .begin_array()
        .end_array()
        .integer(7)
        .end_array()
        .end_array();
    EXPECT_EQ(
        out,
        "[-5,0,-9223372036854775808,9223372036854775807,18446744073709551615,false,{\"r\":[1, 2]},[],[[],7]]");
}

TEST(JsonWriter, KeysAreQuotedAndValuesAfterKeysGetNoComma) {
    std::string out;
    Writer w(out);
    // A key must hold back the comma for the value that follows it, and that value, whether
    // scalar, raw or container, must bring it back for the next key.
    w.begin_object()
        .key("q\"k")
        .string("line\nbreak")
        .key("raw")
        .raw("\"pre-encoded\"")
        .key("obj")
        .begin_object()
        .key("x")
        .unsigned_integer(1)
        .key("y")
        .null()
        .end_object()
        .key("last")
        .boolean(true)
        .end_object();
    EXPECT_EQ(out,
              "{\"q\\\"k\":\"line\\nbreak\",\"raw\":\"pre-encoded\",\"obj\":{\"x\":1,\"y\":null},\"last\":true}");
    EXPECT_TRUE(parse(out).has_value());
}

TEST(JsonWriter, CommasAfterClosedContainersAtEveryDepth) {
    std::string out;
    Writer w(out);
    // Closing a container has to bring back the comma state of the one around it. After {} closes
    // inside "a" no comma may come before the bracket, but the key "b" needs one, because its
    // object already has a member.
    w.begin_array().begin_object().key("a").begin_array().integer(1).begin_object().end_object().end_array();
    w.key("b").begin_array().begin_array().end_array().end_array().key("c").integer(2).end_object();
    w.begin_array().integer(3).end_array().string("s").end_array();
    EXPECT_EQ(out, "[{\"a\":[1,{}],\"b\":[[]],\"c\":2},[3],\"s\"]");
}

TEST(JsonWriter, AppendsToExistingText) {
    std::string out = "prefix:";
    // The first value gets no comma although the string is not empty, so the writer goes by its
    // own state and not by the text before it. The text is complete once the call returns, with no
    // closing step.
    Writer(out).string("v");
    EXPECT_EQ(out, "prefix:\"v\"");
    std::string scalar;
    // A single value without a container around it is allowed.
    Writer(scalar).integer(-1);
    EXPECT_EQ(scalar, "-1");
}

// ---------------------------------------------------------------- pretty_object

TEST(JsonPretty, ExactBytes) {
    // Keys are given as plain text and quoted here, but values must already be JSON: "my vault"
    // brings its own quotes, and [1,2] is not spread over lines. No newline follows the last
    // brace, and an empty list gives {} without a line break.
    EXPECT_EQ(pretty_object({{"format", "2"}, {"name", "\"my vault\""}, {"list", "[1,2]"}}),
              "{\n  \"format\": 2,\n  \"name\": \"my vault\",\n  \"list\": [1,2]\n}");
    EXPECT_EQ(pretty_object({{"only", "true"}}), "{\n  \"only\": true\n}");
    EXPECT_EQ(pretty_object({{"k\"\n", "null"}}), "{\n  \"k\\\"\\n\": null\n}");
    EXPECT_EQ(pretty_object({}), "{}");
}

TEST(JsonPretty, ReadsBack) {
    auto v = parse(pretty_object({{"a", "1"}, {"b", "{\"c\":[]}"}}));
    ASSERT_TRUE(v);
    ASSERT_EQ(v->members.size(), 2u);
    EXPECT_EQ(v->members[0].first, "a");
    // The second value was passed in as encoded text and comes back as an object, not as a string
    // holding that text.
    EXPECT_TRUE(v->members[1].second.is_object());
}

}  // namespace
}  // namespace orv::json
