// Both stores' file and payload readers under the shared reading rules: the
// depth limit binds only the containers that are read and the UTF-8 check only
// the texts that are read; a skipped value is scanned, never refused for its
// depth or its bytes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "totp/file.hpp"
#include "vault/vault_file.hpp"

namespace orv {
namespace {

// A depth of 3 gives [[[]]], and 0 gives an empty text, which is not a JSON value.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A depth of 3 gives {"k":{"k":{}}}: the loop opens all objects but the innermost, which is added
// as {}. The depth must be at least 1, because depth - 1 is also the number of closing braces.
std::string nested_objects(int depth) {
    std::string s;
    for (int i = 1; i < depth; ++i) s += "{\"k\":";
    return s + "{}" + std::string(depth - 1, '}');
}

// One reader and a valid text for it. The text has a place "@skip" where an
// extra member goes and a place "@read" holding the value of a read text.
struct Reader {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // reduces its reader's own result type to whether the text was read.
    bool (*reads)(std::string_view);
    std::string text;
    bool probe = false;  // reads `version` alone: "@read" is skipped too
};

// The order is part of the contract: the last test picks entries 1, 3 and 7 by index, namely the
// vault layout 2, the vault payload and the authenticator payload. In the two payload texts
// "@skip" stands inside an entry, so skipping is tried below the top level as well.
const std::vector<Reader>& readers() {
    static const std::vector<Reader> all = {
        {"vault probe", [](std::string_view t) { return vault::peek_vault_version(t).ok(); },
         R"({@skip"version":2,"level":@read})", true},
        {"vault layout 2", [](std::string_view t) { return vault::parse_vault_file_v2(t).has_value(); },
         R"({@skip"version":2,"level":"normal","kdf_mem_kib":65536,"kdf_iterations":3,"kdf_parallelism":1,)"
         R"("pw_salt":@read,"pw_nonce":"AAAA","pw_wrap":"AAAA","data_nonce":"AAAA","data_ct":"AAAA"})"},
        {"vault layout 1", [](std::string_view t) { return vault::parse_vault_file_v1(t).has_value(); },
         R"({@skip"version":1,"kdf_mem_kib":8,"kdf_iterations":1,"kdf_parallelism":1,)"
         R"("salt":@read,"nonce":"AAAA","ciphertext":"AAAA"})"},
        {"vault payload", [](std::string_view t) { return vault::parse_vault_data(t).has_value(); },
         R"({"entries":[{@skip"id":"i","name":@read,"username":"","password":"p","url":"","note":"",)"
         R"("fields":[{"label":"l","value":"v","secret":true}]}],"groups":["g"],"fav_groups":[]})"},
        {"authenticator probe", [](std::string_view t) { return totp::peek_totp_version(t).ok(); },
         R"({@skip"version":2,"rec_wrap":@read})", true},
        {"authenticator layout 2", [](std::string_view t) { return totp::parse_totp_file_v2(t).has_value(); },
         R"({@skip"version":2,"kdf_mem_kib":65536,"kdf_iterations":3,"kdf_parallelism":1,"pw_salt":@read,)"
         R"("pw_nonce":"AAAA","pw_wrap":"AAAA","rec_salt":"","rec_nonce":"","rec_wrap":"","data_nonce":"AAAA",)"
         R"("data_ct":"AAAA"})"},
        {"authenticator layout 1", [](std::string_view t) { return totp::parse_totp_file_v1(t).has_value(); },
         R"({@skip"version":1,"kdf_mem_kib":8,"kdf_iterations":1,"kdf_parallelism":1,"salt":@read,)"
         R"("nonce":"AAAA","ciphertext":"AAAA"})"},
        {"authenticator payload", [](std::string_view t) { return totp::parse_totp_data(t).has_value(); },
         R"({"entries":[{@skip"id":"i","label":@read,"issuer":"","secret":"AB","digits":6,"period":30}]})"},
    };
    return all;
}

// Both marks are five characters long and must be present, as replace throws when find comes back
// empty-handed. The extra member is put in first, so it must not itself contain "@read". An empty
// skip simply removes its mark, which is why the comma belongs to the skip text.
std::string filled(std::string text, std::string_view skip, std::string_view read) {
    text.replace(text.find("@skip"), 5, skip);
    text.replace(text.find("@read"), 5, read);
    return text;
}

struct Case {
    std::string name;
    std::string skip;  // the extra member, with its comma
    std::string read;  // the read text's JSON value
    bool reads;
    // Differs from reads where the trouble lies in the value at "@read". A byte that is not UTF-8
    // there fails a full reader but not a probe, whereas a raw control character fails both, since
    // even a skipped string has to be well formed.
    bool probe_reads;  // what a probe answers, for which "@read" is skipped
};

std::vector<Case> cases() {
    // A key that is not UTF-8 is refused when it belongs to an object being read, even though its
    // value would be skipped, but passes when the whole object around it is skipped.
    std::vector<Case> out = {
        {"plain", "", "\"AAAA\"", true, true},
        {"skipped string not UTF-8", "\"x\":\"\xff\xfe\",", "\"AAAA\"", true, true},
        {"skipped overlong and surrogate bytes", "\"x\":[\"\xc0\xaf\",\"\xed\xa0\x80\"],", "\"AAAA\"", true, true},
        {"skipped lone surrogate escape", "\"x\":{\"y\":\"\\udc00\"},", "\"AAAA\"", true, true},
        {"skipped key not UTF-8 inside a skipped value", "\"x\":{\"\xff\":1},", "\"AAAA\"", true, true},
        {"skipped value with a raw control character", "\"x\":\"a\tb\",", "\"AAAA\"", false, false},
        {"skipped value cut short", "\"x\":" + std::string(300, '[') + ",", "\"AAAA\"", false, false},
        {"key of a read object not UTF-8", "\"\xff\":1,", "\"AAAA\"", false, false},
        {"read text not UTF-8", "", "\"\xff\"", false, true},
        {"read text with a lone surrogate escape", "", "\"\\ud800\"", false, true},
        {"read text with a raw control character", "", "\"a\nb\"", false, false},
        {"read field nested 1000 deep", "", nested(1000), false, true},
        {"read field holding invalid UTF-8 deep down", "", "[[[\"\xff\"]]]", false, true},
    };
    // Arrays and objects are both tried at each depth, which adds eight rows that must all read.
    for (const int depth : {127, 128, 200, 1000}) {
        out.push_back({"skipped arrays " + std::to_string(depth) + " deep", "\"x\":" + nested(depth) + ",",
                       "\"AAAA\"", true, true});
        out.push_back({"skipped objects " + std::to_string(depth) + " deep",
                       "\"x\":" + nested_objects(depth) + ",", "\"AAAA\"", true, true});
    }
    out.push_back({"skipped deep value with invalid UTF-8 at the bottom",
                   "\"x\":" + std::string(1000, '[') + "\"\xff\"" + std::string(1000, ']') + ",", "\"AAAA\"", true,
                   true});
    // The bottom bracket is of the wrong kind but the totals match, 1000 opened and 1 + 999
    // closed. A scan that only counted depth would accept this, so the skipping code has to
    // remember which kind of bracket is open.
    out.push_back({"skipped deep value, mismatched bracket at the bottom",
                   "\"x\":" + std::string(1000, '[') + "}" + std::string(999, ']') + ",", "\"AAAA\"", false,
                   false});
    return out;
}

// Runs every row against every reader, so 23 rows and 8 readers make 184 checks. A probe is held
// to its own column because it skips the value the others read.
TEST(StoredReaders, SkippedValuesAreNotBoundByTheLimitsOfReadValues) {
    const auto table = cases();
    for (const Reader& reader : readers()) {
        for (const Case& c : table) {
            EXPECT_EQ(reader.reads(filled(reader.text, c.skip, c.read)), reader.probe ? c.probe_reads : c.reads)
                << reader.name << ": " << c.name;
        }
    }
}

// Reading without an error is not enough: after a deep value and a string with a stray byte are
// skipped, the reader must stand exactly at the next member, or the fields behind them would come
// out wrong.
TEST(StoredReaders, SkippedValuesLeaveTheReadFieldsIntact) {
    const std::string skip = "\"x\":" + nested(1000) + ",\"y\":\"\xff\",";
    // The salt stays Base64 text at this stage, so it is compared in the form it was given.
    const auto file = vault::parse_vault_file_v2(filled(readers()[1].text, skip, "\"c2FsdA==\""));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pw_salt, "c2FsdA==");
    EXPECT_EQ(file->kdf_mem_kib, 65536u);
    const auto data = vault::parse_vault_data(filled(readers()[3].text, skip, "\"caf\xc3\xa9\""));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->entries.size(), 1u);
    EXPECT_EQ(data->entries[0].name, "caf\xc3\xa9");
    EXPECT_EQ(data->entries[0].password, "p");
    // The custom fields come after the skipped members and lie one level deeper in the entry, so
    // they show that nesting is still followed correctly.
    ASSERT_EQ(data->entries[0].fields.size(), 1u);
    EXPECT_TRUE(data->entries[0].fields[0].secret);
    const auto accounts = totp::parse_totp_data(filled(readers()[7].text, skip, "\"L\""));
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts->entries.size(), 1u);
    EXPECT_EQ(accounts->entries[0].label, "L");
    EXPECT_EQ(accounts->entries[0].period, 30u);
}

}  // namespace
}  // namespace orv
