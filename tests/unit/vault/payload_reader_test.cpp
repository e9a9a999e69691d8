// The direct payload reader against the strict one: whatever it accepts
// reads exactly as the strict reader reads it, it accepts the writer's own
// output, and whatever it gives up on is still judged by the strict rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/json.hpp"
#include "common/stored_record.hpp"
#include "vault/open_vault.hpp"
#include "vault/vault_file.hpp"

namespace orv::vault {
namespace {

// Every record of the payload as one text, to compare two readings whole.
std::string dump(const VaultData& d) {
    std::string out;
    json::Writer w(out);
    // Entries go straight into the outer array, followed by one inner array for each group list,
    // so one entry with group G gives [entry,["G"],[]]. Keeping the two lists apart makes a name
    // that moved from groups to fav_groups show up as a difference.
    w.begin_array();
    for (const Entry& e : d.entries) write_json(w, e);
    w.begin_array();
    for (const auto& g : d.groups) w.string(g);
    w.end_array().begin_array();
    for (const auto& g : d.fav_groups) w.string(g);
    w.end_array().end_array();
    return out;
}

// The six members an entry cannot do without: the row that leaves out note alone is refused by
// both readers. The text has no comma at its end, so a case adds a member by appending one that
// starts with a comma, and a second "note" makes the repeated-member case.
const std::string six = R"("id":"i","name":"n","username":"u","password":"p","url":"w","note":"t")";

// Wraps the members as the sole entry of a payload that has neither groups nor fav_groups, so
// nearly every row also relies on those two being optional. The prefix is 13 characters long,
// which is why cutting the text at 40 characters ends it inside the key "username".
std::string one(const std::string& members) { return R"({"entries":[{)" + members + "}]}"; }

// Each text goes through three readings: the direct reader, the strict reader, and
// parse_vault_data. The first may decline a text the second takes, but parse_vault_data has to
// give the strict answer either way, so a declined text must not turn into a refused vault.
TEST(PayloadReader, AgreesWithTheStrictReader) {
    struct Case {
        const char* what;
        std::string text;
        bool direct;  // the direct reader takes it
        // No row has direct true with strict false. Such a row would mean that the direct reader
        // takes a payload the strict rules refuse, which is what this table guards against.
        bool strict;  // the strict reader takes it
    };
    // Limits are tried from both sides. The time 9223372036854775807 is read and
    // 9223372036854775808 is refused; the bytes f4 8f bf bf, which are U+10FFFF, are read and f4
    // 90 80 80, one code point further, are refused. Rows marked false, true are valid but unusual
    // spellings, such as an unknown member, a key written with an escape, or an array where the
    // writer puts an object.
    const Case cases[] = {
        {"every member, in the writer's order",
         one(six + R"(,"group":"G","modified":17,"favorite":true,"kind":"login",)"
                   R"("fields":[{"label":"pin","value":"1234","secret":true},{"label":"q","value":""}],)"
                   R"("password_modified":-5)"),
         true, true},
        {"escapes and raw UTF-8",
         one(R"("id":"a\"b\\c\/d","name":"caf\u00e9 \ud83d\ude00 \u0000","username":"\b\f\n\r\t",)"
             "\"password\":\"pa\xc3\xa9ss\\u20ac\",\"url\":\"\",\"note\":\"\xf0\x9f\x98\x80\""),
         true, true},
        {"long runs between escapes and wide characters",
         one(R"("id":"0123456789\"abcdefghijklmnop\\qrstuvw\u00e9xyz0123456789\n",)"
             "\"name\":\"abcdefghijklmnopqrstuvwxyz\xc3\xa9"
             "0123456789abcdefghij\",\"username\":\"\\\\\\\\\","
             R"("password":"{\"id\":\"not an entry\"}","url":"w","note":"t")"),
         true, true},
        {"spaces everywhere, groups first",
         " {\r\n \"groups\" : [ \"A\" , \"B\" ] ,\t\"fav_groups\":[ ],\"entries\" : [ { " + six +
             " , \"fields\" : [ ] } , {" + six + "} ] } \n",
         true, true},
        {"members in another order",
         one(R"("note":"t","url":"w","password":"p","username":"u","name":"n","id":"i")"), true, true},
        {"no entries at all", R"({"entries":[]})", true, true},
        {"widest times", one(six + R"(,"modified":-9223372036854775808,"password_modified":9223372036854775807)"),
         true, true},
        {"minus zero", one(six + R"(,"modified":-0)"), true, true},
        {"unknown member of an entry", one(six + R"(,"extra":[1,{"a":null}])"), false, true},
        {"unknown member of the payload", R"({"entries":[],"x":1})", false, true},
        {"key spelt with an escape",
         one(R"("i\u0064":"i","name":"n","username":"u","password":"p","url":"w","note":"t")"), false, true},
        {"entry written as an array", R"({"entries":[["i","n","u","p","w","t"]]})", false, true},
        {"payload written as an array", R"([[],["a"],["a"]])", false, true},
        {"repeated member", one(six + R"(,"note":"again")"), false, false},
        {"repeated payload key", R"({"entries":[],"entries":[]})", false, false},
        {"missing required member", one(R"("id":"i","name":"n","username":"u","password":"p","url":"w")"), false,
         false},
        {"missing entries", R"({"groups":[]})", false, false},
        {"custom field without value", one(six + R"(,"fields":[{"label":"l"}])"), false, false},
        {"time as a fraction", one(six + R"(,"modified":1.0)"), false, false},
        {"time with an exponent", one(six + R"(,"modified":1e3)"), false, false},
        {"time beyond 64 bits", one(six + R"(,"modified":9223372036854775808)"), false, false},
        {"time with a leading zero", one(six + R"(,"modified":01)"), false, false},
        {"flag as a number", one(six + R"(,"favorite":1)"), false, false},
        {"null text", one(six + R"(,"kind":null)"), false, false},
        {"lone surrogate escape", one(six + R"(,"kind":"\ud800")"), false, false},
        {"reversed surrogates", one(six + R"(,"kind":"\udc00\ud800")"), false, false},
        {"invalid UTF-8", one(six + ",\"kind\":\"\xc0\xaf\""), false, false},
        {"wide characters at both ends of a text",
         one(six + ",\"kind\":\"\xe2\x82\xac"
                   "mid"
                   "\xf4\x8f\xbf\xbf\""),
         true, true},
        {"wide characters beside escapes", one(six + ",\"kind\":\"\\n\xc3\xa9\\t\xe2\x82\xac\\\"\""), true, true},
        {"overlong three-byte form", one(six + ",\"kind\":\"\xe0\x80\xaf\""), false, false},
        {"encoded surrogate", one(six + ",\"kind\":\"\xed\xa0\x80\""), false, false},
        {"beyond U+10FFFF", one(six + ",\"kind\":\"\xf4\x90\x80\x80\""), false, false},
        {"lone continuation byte",
         one(six + ",\"kind\":\"a\x80"
                   "b\""),
         false, false},
        {"lead byte before the closing quote", one(six + ",\"kind\":\"a\xc3\""), false, false},
        {"four-byte form short of a byte", one(six + ",\"kind\":\"\xf0\x9f\x98\""), false, false},
        {"escaped wide byte", one(six + ",\"kind\":\"\\\xc3\xa9\""), false, false},
        {"cut inside a wide character", R"({"entries":[{)" + six + ",\"kind\":\"\xe2\x82", false, false},
        {"raw control character", one(six + ",\"kind\":\"a\x01\""), false, false},
        {"bad escape", one(six + R"(,"kind":"\x")"), false, false},
        {"short unicode escape", one(six + R"(,"kind":"\u12")"), false, false},
        {"trailing characters", R"({"entries":[]} x)", false, false},
        {"cut short", one(six).substr(0, 40), false, false},
        {"missing comma", R"({"entries":[] "groups":[]})", false, false},
        {"byte-order mark", "\xef\xbb\xbf{\"entries\":[]}", false, false},
        {"entries not a list", R"({"entries":{}})", false, false},
        {"empty text", "", false, false},
    };
    for (const Case& c : cases) {
        // The texts differ in small details and some hold raw bytes, so a failure is reported with
        // the row's description.
        SCOPED_TRACE(c.what);
        const auto direct = VaultKind::read_payload(c.text);
        const auto strict = read_stored<VaultData>(c.text, true);
        EXPECT_EQ(direct.has_value(), c.direct);
        EXPECT_EQ(strict.has_value(), c.strict);
        // For the unknown-member row the direct reader answers no and this call still has to
        // answer yes.
        EXPECT_EQ(parse_vault_data(c.text).has_value(), c.strict);
        // The expectations above do not stop the test, so both results are checked before they are
        // dereferenced. Where only one reader took the text there is nothing to compare.
        if (direct && strict) {
            EXPECT_EQ(dump(*direct), dump(*strict));
        }
    }
}

// Takes its text from write_vault_data instead of a literal, so a change in the writer's order or
// escaping that the direct reader cannot follow fails here.
TEST(PayloadReader, ReadsBackWhatTheWriterWrote) {
    OpenVault v;
    for (int i = 0; i < 50; ++i) {
        Entry e;
        e.id = "id" + std::to_string(i);
        // A quote, a backslash and two control characters have to be escaped by the writer, and
        // the two-byte character after them must come back unchanged beside those escapes.
        e.name = std::string("n\"\\\x01\x1f") + "\xc3\xa9" + std::to_string(i);
        // The plain run before the escaped tab grows from 0 to 49 characters, so the escape turns
        // up at every offset in that range.
        e.password = std::string(i, 'p') + "\t";
        e.note = i % 2 ? "line\nline" : "";
        e.group = "G" + std::to_string(i % 3);
        // Times run from 0 down to -49, which covers the sign as well as zero.
        e.modified = -i;
        e.favorite = i % 4 == 0;
        e.kind = "login";
        // Entries 0, 5, 10 and so on up to 45 carry custom fields, one of them with an empty label
        // and value. The other forty have an empty list.
        if (i % 5 == 0) e.fields = {{"l", "v\r", true}, {"", "", false}};
        e.password_modified = i * 1000;
        v.entries.push_back(e);
    }
    v.groups = {"G0", "G1", "G\"2"};
    v.fav_groups = {"G1"};
    std::string text;
    write_vault_data(text, v);
    const auto direct = VaultKind::read_payload(text);
    const auto strict = read_stored<VaultData>(text, true);
    // The comparisons below dereference both results, so a failed reading has to end the test
    // here.
    ASSERT_TRUE(direct);
    ASSERT_TRUE(strict);
    EXPECT_EQ(dump(*direct), dump(*strict));
    // Two readers that both lost an entry would still agree with each other, so the count and the
    // groups are also held against the vault that was written.
    EXPECT_EQ(direct->entries.size(), 50u);
    EXPECT_EQ(direct->groups, v.groups);
}

}  // namespace
}  // namespace orv::vault
