// The CSV reader, the header names and the row rules, without a vault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/csv.hpp"

namespace orv::vault {
namespace {

using Records = std::vector<std::vector<std::string>>;

// The same cells vector goes into each next call, and push_back stores a copy of it, so earlier
// records keep their values.
Records read_all(std::string_view text) {
    CsvReader reader(text);
    Records out;
    std::vector<std::string> cells;
    while (reader.next(cells)) out.push_back(cells);
    return out;
}

struct ReaderCase {
    const char* label;
    std::string text;
    Records records;
};

TEST(CsvReader, Records) {
    // LF, CR and CRLF each end a record, and an empty line yields none, whereas ",," yields three
    // empty cells. A quote opens a quoted cell only as its first character; elsewhere it is plain
    // text. Inside quotes, breaks are kept as they are and two quotes stand for one. Text after
    // the closing quote joins the cell, so "ab"cd becomes abcd.
    const std::vector<ReaderCase> cases = {
        {"LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"CR only", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
        {"CRLF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"no final break", "a,b\nc", {{"a", "b"}, {"c"}}},
        {"empty lines skipped", "\r\n\na\n\n\r\rb\n", {{"a"}, {"b"}}},
        {"byte-order mark", "\xEF\xBB\xBFname\n", {{"name"}}},
        {"mark only at the start",
         "a\n\xEF\xBB\xBF"
         "b\n",
         {{"a"},
          {"\xEF\xBB\xBF"
           "b"}}},
        {"quoted comma and breaks", "\"a,b\",\"x\r\ny\rz\nw\"\n", {{"a,b", "x\r\ny\rz\nw"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
        {"quote inside unquoted text", "ab\"c,d\n", {{"ab\"c", "d"}}},
        {"text after a closing quote", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        {"unclosed quote runs to the end", "\"ab,\ncd", {{"ab,\ncd"}}},
        {"empty cells and trailing comma", ",,\n", {{"", "", ""}}},
        {"nothing trimmed, late quotes literal", " a , \"b\" \n", {{" a ", " \"b\" "}}},
        {"varying widths", "a\nb,c,d\ne,f\n", {{"a"}, {"b", "c", "d"}, {"e", "f"}}},
        {"empty text", "", {}},
    };
    for (const ReaderCase& c : cases) EXPECT_EQ(read_all(c.text), c.records) << c.label;
}

// The second record is shorter than the first, so cells left over from "a,b,c" would show here.
TEST(CsvReader, ReusedCellsShrinkToEachRecord) {
    CsvReader reader("a,b,c\nd\n");
    std::vector<std::string> cells;
    ASSERT_TRUE(reader.next(cells));
    ASSERT_TRUE(reader.next(cells));
    EXPECT_EQ(cells, std::vector<std::string>{"d"});
    EXPECT_FALSE(reader.next(cells));
}

// Names are trimmed and compared without regard to case, Unicode included: the Kelvin sign lowers
// to k, which makes the header "link". Inner characters must match exactly, so "login_username" is
// known and "login username" is not.
TEST(CsvColumns, HeaderNames) {
    const std::vector<std::pair<std::string, std::optional<CsvColumn>>> cases = {
        {"name", CsvColumn::Title},
        {"Item Name", CsvColumn::Title},
        {"  E-Mail\t", CsvColumn::Username},
        {"login_username", CsvColumn::Username},
        {"login username", std::nullopt},
        {"LOGIN_PASSWORD", CsvColumn::Password},
        {"web site", CsvColumn::Url},
        {"Lin\xE2\x84\xAA", CsvColumn::Url},             // Kelvin sign
        {"\xC2\xA0notes\xE2\x80\x83", CsvColumn::Note},  // Unicode spaces
        {"Collections", CsvColumn::Group},
        {"grouping", CsvColumn::Group},
        {"passwort", std::nullopt},
        {"n\xC3\xA4me", std::nullopt},
        {"", std::nullopt},
        {"user name", std::nullopt},
    };
    for (const auto& [header, role] : cases) EXPECT_EQ(csv_column_role(header), role) << header;
    // The result keeps one slot per header cell, with unknown ones empty, so that a row's cells
    // can be matched by position.
    EXPECT_EQ(csv_header_roles({"url", "x", "Password"}),
              (std::vector<std::optional<CsvColumn>>{CsvColumn::Url, std::nullopt, CsvColumn::Password}));
}

// Holds the entry fields that an import fills, with a defaulted comparison so that whole lists can
// be compared at once.
struct Row {
    std::string name, username, password, url, note, group, kind;
    bool operator==(const Row&) const = default;
};

std::vector<Row> rows_of(std::string_view text) {
    auto entries = csv_entries(text);
    // A refusal is recorded here, and the empty list returned below then fails the caller's
    // comparison as well.
    EXPECT_TRUE(entries.ok()) << text;
    std::vector<Row> rows;
    if (!entries) return rows;
    for (const Entry& e : *entries)
        rows.push_back({e.name, e.username, e.password, e.url, e.note, e.group, e.kind});
    return rows;
}

TEST(CsvEntries, RowRules) {
    // The two password columns let a row show that the first non-empty one wins: p over q in the
    // first case, q when p is missing.
    const std::string header = "title,user,password,url,note,group,password\n";
    struct Case {
        const char* label;
        std::string rows;
        std::vector<Row> want;
    };
    // An empty title falls back to the user name, then the address, then "Import". The kind is
    // note only when a note is all there is. Rows shorter than the header are read as if the
    // missing cells were empty. The cases with a dropped row add a row T, because a text without
    // any entry would be refused.
    const std::vector<Case> cases = {
        {"all cells", "T,u,p,https://x,n,G,q\n", {{"T", "u", "p", "https://x", "n", "G", "login"}}},
        {"trims title, url and group only",
         " T , u , p , x , n , G ,\n",
         {{"T", " u ", " p ", "x", " n ", "G", "login"}}},
        {"second password column when the first is empty", "T,,,,,,q\n", {{"T", "", "q", "", "", "", "login"}}},
        {"title from the user name", " ,u,,x,,,\n", {{"u", "u", "", "x", "", "", "login"}}},
        {"title from the address", ",,,x,,,\n", {{"x", "", "", "x", "", "", "login"}}},
        {"only a note", ",,,,n,,\n", {{"Import", "", "", "", "n", "", "note"}}},
        {"only a password", ",,p\n", {{"Import", "", "p", "", "", "", "login"}}},
        {"title of spaces is kept as a row", "   \n", {{"Import", "", "", "", "", "", "login"}}},
        {"only a group is dropped", ",,,,,G,\nT\n", {{"T", "", "", "", "", "", "login"}}},
        {"cells beyond the header ignored", "T,,,,,,,extra,more\n", {{"T", "", "", "", "", "", "login"}}},
        {"row not UTF-8 is dropped", "bad\xFF,u\nT\n", {{"T", "", "", "", "", "", "login"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(rows_of(header + c.rows), c.want) << c.label;
}

// Invalid means the header is unusable: absent, without a known column, or not UTF-8, even if
// another column such as url is known. Empty means that the header is good but no row leaves an
// entry, as when only a group is given.
TEST(CsvEntries, Refusals) {
    const std::vector<std::pair<std::string, CsvError>> cases = {
        {"", CsvError::Invalid},
        {"\r\n\r\n", CsvError::Invalid},
        {"foo,bar\nx,y\n", CsvError::Invalid},
        {"n\xFF"
         "ame,url\nx,y\n",
         CsvError::Invalid},
        {"name,url\n", CsvError::Empty},
        {"name,url,group\n,,G\n", CsvError::Empty},
    };
    for (const auto& [text, error] : cases) {
        auto entries = csv_entries(text);
        ASSERT_FALSE(entries.ok()) << text;
        EXPECT_EQ(entries.error(), error) << text;
    }
}

}  // namespace
}  // namespace orv::vault
