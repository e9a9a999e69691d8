// The page's forms of the stores' records: exact texts, no password or
// authenticator secret in a list, and the list's reserved room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bridge/answer_records.hpp"
#include "sample_entries.hpp"

namespace orv::app {
namespace {

// The expected row for `test::sample_entry()`. The first piece is an ordinary literal because the
// two UTF-8 bytes need `\x` escapes; in the raw pieces `\n` stays a backslash and an n, which is
// how JSON text carries a line break.
const char* const login_row =
    "{\"id\":\"AbCdEfGhIjKlMnOp\",\"name\":\"Caf\xC3\xA9\",\"username\":\"me@example.org\","
    R"("url":"https://mail.example","note":"line1\nline2","group":"Work",)"
    R"("modified":1700000000,"favorite":true,"kind":"login",)"
    R"("fields":[{"label":"pin","value":"1234","secret":true},{"label":"q","value":"a","secret":false}],)"
    R"("password_modified":-5})";

std::string entry_list(const std::vector<vault::Entry>& entries) {
    std::string out;
    write_entry_list(out, entries);
    return out;
}

template <class T>
std::string to_json(const T& record) {
    std::string out;
    json::Writer w(out);
    write_json(w, record);
    return out;
}

TEST(EntryList, RowsWithoutPasswordsInStoredOrder) {
    const vault::Entry note{"id2", "B \" \\ \x01", "", "pw2", "", "secret note\t", "", 1, false, "note", {}, 0};
    std::string rows = "[";
    rows += login_row;
    rows += R"(,{"id":"id2","name":"B \" \\ \u0001","username":"","url":"","note":"secret note\t","group":"",)"
            R"("modified":1,"favorite":false,"kind":"note","fields":[],"password_modified":0}])";
    EXPECT_EQ(entry_list({test::sample_entry(), note}), rows);
    EXPECT_EQ(entry_list({}), "[]");
}

// The room computed for a row must not fall below what is written, and may exceed it by a few
// bytes only. Dropping the two brackets of a one-row list and adding one comma gives the row's
// share: a 102-byte list counts as 101.
TEST(EntryList, RowBoundHoldsClosely) {
    const std::vector<vault::Entry> plain = test::widest_plain_entries();
    for (const vault::Entry& e : plain) {
        // Its comma, the frames' spare bytes, and "true" against "false".
        const std::size_t written = entry_list({e}).size() - 2 + 1;
        EXPECT_GE(list_row_plain_size(e), written);
        EXPECT_LE(list_row_plain_size(e), written + 3 + 2 * e.fields.size());
    }
    EXPECT_GE(list_row_plain_size(vault::Entry{}), entry_list({vault::Entry{}}).size() - 1);
}

TEST(AnswerRecords, ExactTexts) {
    EXPECT_EQ(to_json(vault::EntryRef{"id1", "Name"}), R"({"id":"id1","name":"Name"})");
    EXPECT_EQ(to_json(vault::PwnedCount{"i\"d", "n", 42}), R"({"id":"i\"d","name":"n","count":42})");
    EXPECT_EQ(to_json(totp::TotpCode{"id\"1", "123456", 7, 30}),
              R"({"id":"id\"1","code":"123456","remaining":7,"period":30})");
    std::string accounts;
    json::Writer w(accounts);
    // Both accounts carry a secret, digits and a period, yet the expected list has just id, label
    // and issuer.
    write_totp_list(w, {{"a", "mail", "Ex\"ample", "JBSWY3DP", 6, 30}, {"b", "", "", "GEZDGNBV", 8, 60}});
    EXPECT_EQ(accounts, R"([{"id":"a","label":"mail","issuer":"Ex\"ample"},{"id":"b","label":"","issuer":""}])");
}

}  // namespace
}  // namespace orv::app
