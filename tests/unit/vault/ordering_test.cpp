#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "vault/entries.hpp"
#include "vault/entry_ids.hpp"
#include "vault/groups.hpp"

namespace orv::vault {
namespace {

using Names = std::vector<std::string>;

// Entries as "id:group" texts, to compare whole lists at a glance.
std::vector<Entry> entries_of(const Names& texts) {
    std::vector<Entry> entries;
    for (const std::string& s : texts) {
        Entry e;
        e.id = s.substr(0, s.find(':'));
        e.group = s.substr(s.find(':') + 1);
        e.name = s;  // the original text tells copies of one id apart
        entries.push_back(e);
    }
    return entries;
}

Names texts_of(const std::vector<Entry>& entries) {
    Names out;
    for (const Entry& e : entries) out.push_back(e.name + ">" + e.group);
    return out;
}

TEST(ReorderedEntries, PlacesNamedEntriesAndKeepsEveryOther) {
    struct Case {
        const char* what;
        Names vault;
        std::vector<EntryOrder> order;
        Names expected;  // original "id:group" > new group
    };
    const Case cases[] = {
        {"full order moves groups",
         {"a:", "b:X", "c:"},
         {{"c", "X"}, {"a", ""}, {"b", "Y"}},
         {"c:>X", "a:>", "b:X>Y"}},
        {"unnamed follow in their order",
         {"a:G", "b:", "c:H", "d:"},
         {{"c", "Z"}},
         {"c:H>Z", "a:G>G", "b:>", "d:>"}},
        {"repeated id placed at its first occurrence",
         {"a:", "b:"},
         {{"b", "1"}, {"a", "2"}, {"b", "3"}},
         {"b:>1", "a:>2"}},
        {"unknown id skipped", {"a:", "b:"}, {{"zz", "Q"}, {"b", "B"}}, {"b:>B", "a:>"}},
        {"empty request changes nothing", {"a:G", "b:H"}, {}, {"a:G>G", "b:H>H"}},
        {"id shared by two entries is never moved or lost",
         {"d:1", "a:", "d:2", "b:"},
         {{"b", "B"}, {"d", "X"}, {"a", "A"}},
         {"b:>B", "a:>A", "d:1>1", "d:2>2"}},
        {"empty vault", {}, {{"a", "G"}}, {}},
    };
    for (const Case& c : cases) {
        auto result = reordered_entries(entries_of(c.vault), c.order);
        EXPECT_EQ(texts_of(result), c.expected) << c.what;
        EXPECT_EQ(result.size(), c.vault.size()) << c.what;
    }
}

TEST(ReorderedGroups, KnownNamesFirstThenTheRest) {
    const Names abc = {"A", "B", "C"};
    struct Case {
        Names order;
        Names expected;
    };
    const Case cases[] = {
        {{"C", "A"}, {"C", "A", "B"}},           {{"X"}, {"A", "B", "C"}},       {{}, {"A", "B", "C"}},
        {{"B", "B", "A", "B"}, {"B", "A", "C"}}, {{"c", " A"}, {"A", "B", "C"}},
    };
    for (const Case& c : cases) EXPECT_EQ(reordered_groups(abc, c.order), c.expected);
}

TEST(GroupNames, TrimUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"  Work  ", "Work"},
        {"\t\n\r\v\fWork", "Work"},
        {"\xC2\xA0Work\xE3\x80\x80", "Work"},              // no-break and ideographic spaces
        {"\xE2\x80\x8AWork\xE2\x80\xAF\xC2\x85", "Work"},  // hair space, narrow no-break, NEL
        {"My  Work", "My  Work"},
        {"\xE2\x80\x8BWork", "\xE2\x80\x8BWork"},  // zero-width space is no White_Space
        {"Caf\xC3\xA9 ", "Caf\xC3\xA9"},
        {" \xE3\x80\x80 ", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;

    Names names = {"A", "B", "A", "C", "A"};
    remove_group_name(names, "A");
    EXPECT_EQ(names, (Names{"B", "C"}));
}

// A reorder whose write fails puts back every entry in its old place with its
// old group, shared ids included, from the old order alone.
// Orders of every shape (one long cycle, many short ones, some ids left
// out, unknown ids) against the plain reading of the rule: the named entries
// in their order, then the rest as they stood.
TEST(ReorderedEntries, AnyPermutationMatchesThePlainRule) {
    // Appended, not `"e" + ...`: GCC 12's Release warnings take that for an overlap.
    const auto id_of = [](int i) {
        std::string id = "e";
        id += std::to_string(i);
        return id;
    };
    Names stored;
    for (int i = 0; i < 60; ++i) stored.push_back(id_of(i) + ":");
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> ids;
        for (int i = 0; i < 60; ++i) ids.push_back(id_of(i));
        std::shuffle(ids.begin(), ids.end(), random);
        ids.resize(round % 2 == 0 ? ids.size() : ids.size() - static_cast<std::size_t>(round));
        ids.insert(ids.begin() + static_cast<long>(ids.size() / 2), "unknown");
        std::vector<EntryOrder> order;
        Names expected;
        for (const std::string& id : ids) {
            order.push_back({id, ""});
            if (id != "unknown") expected.push_back(id + ":>");
        }
        for (const std::string& text : stored) {
            const std::string id = text.substr(0, text.find(':'));
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) expected.push_back(text + ">");
        }
        EXPECT_EQ(texts_of(reordered_entries(entries_of(stored), order)), expected);
    }
}

// Every id of a few thousand entries, some held by two or three entries,
// looked up in stored order, in random order and twice, and ids of no entry:
// each finds the one entry that holds it, or none, as a plain count says.
TEST(EntryIds, FindsTheOneEntryOfEachIdInAnyOrder) {
    std::vector<Entry> entries;
    for (int i = 0; i < 3000; ++i) {
        Entry e;
        // Mostly ids of their own, and groups of up to three or two holders.
        e.id = i % 7 == 0 ? "triple-" : i % 5 == 0 ? "pair-" : "id-";
        e.id += std::to_string(i % 7 == 0 ? i / 21 : i % 5 == 0 ? i / 10 : i);
        entries.push_back(e);
    }
    std::vector<std::string> asked;
    for (const Entry& e : entries) asked.push_back(e.id);
    std::mt19937 random(5);
    std::vector<std::string> shuffled = asked;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    asked.insert(asked.end(), shuffled.begin(), shuffled.end());
    for (const char* unknown : {"", "id-", "id-99999", "id-10x"}) asked.emplace_back(unknown);

    EntryIds ids(entries);
    std::size_t shared = 0;
    for (const std::string& id : asked) {
        SCOPED_TRACE(id);
        const auto holders =
            std::count_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
        const auto found = ids.find(id);
        if (holders != 1) {
            shared += holders > 1 ? 1 : 0;
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(entries.at(*found).id, id);
    }
    EXPECT_GT(shared, 500u);
}

TEST(ReorderEntries, AFailedWriteRestoresOrderAndGroups) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("orv-reorder-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "vault.orvane";
    const VaultLocator where = [file] { return std::optional<fs::path>(file); };
    VaultState state;
    ASSERT_TRUE(state.create(where, "pw", "normal", false).ok());
    const Names stored = {"d:1", "a:", "d:2", "b:X", "c:Y"};
    ASSERT_TRUE(state
                    .modify(where,
                            [&](OpenVault& v) -> Result<Undo, VaultError> {
                                v.entries = entries_of(stored);
                                return Undo([](OpenVault&) {});
                            })
                    .ok());
    auto current = [&] {
        Names out;
        EXPECT_TRUE(state.inspect([&](const OpenVault& v) { out = texts_of(v.entries); }).ok());
        return out;
    };
    const Names before = current();
    const std::vector<EntryOrder> order = {{"c", "Z"}, {"b", "X"}, {"a", "A"}, {"d", "W"}};

    fs::create_directory(dir / "vault.orvane.tmp");  // the write cannot make its temporary file
    EXPECT_EQ(reorder_entries(state, where, order).error(), VaultError::Io);
    EXPECT_EQ(current(), before);

    fs::remove(dir / "vault.orvane.tmp");
    ASSERT_TRUE(reorder_entries(state, where, order).ok());
    EXPECT_EQ(current(), texts_of(reordered_entries(entries_of(stored), order)));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orv::vault
