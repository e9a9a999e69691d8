/*
 * Checks the password audits on hand-made rows: weak, duplicated and old passwords. The audits
 * return references with an id and a name, and ids_of reduces these to ids so that a test can
 * compare both membership and order. rows_of derives each name from its id, which shows that the
 * two stay together.
 */
#include "vault/audits.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace orv::vault {
namespace {

std::vector<std::string> ids_of(const std::vector<EntryRef>& refs) {
    std::vector<std::string> ids;
    for (const EntryRef& r : refs) ids.push_back(r.id);
    return ids;
}

std::vector<AuditRow> rows_of(const std::vector<std::pair<std::string, std::string>>& id_passwords) {
    std::vector<AuditRow> rows;
    for (const auto& [id, password] : id_passwords) rows.push_back({id, "name " + id, SecretString(password)});
    return rows;
}

// A password is weak below 8 characters or below 40 bits, counted as characters times log2 of the
// pool; an empty one is not reported. Length decides by itself: "aB3!xY9" would reach about 46
// bits from a pool of 94, yet its 7 characters make it weak. Characters are Unicode scalars, not
// bytes.
TEST(WeakPassword, PoolAndLengthRule) {
    struct Case {
        const char* password;
        bool weak;
    };
    const Case cases[] = {
        {"", false},
        {"abcdefg", true},  // 7 characters are always weak
        {"aB3!xY9", true},
        {"abcdefgh", true},    // 8 x log2(26) = 37.6
        {"abcdefghi", false},  // 42.3
        {"ABCDEFGH", true},
        {"ABCDEFGHI", false},
        {"12345678", true},
        {"123456789012", true},                                                       // 39.86
        {"1234567890123", false},                                                     // 43.2
        {"!@#$%^&*", false},                                                          // exactly 40: not weak
        {"       .", false},                                                          // spaces count as "other"
        {"abcdEFGH", false},                                                          // pool 52
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true},           // 7 scalars in 14 bytes
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", false},  // 8 x 5 = 40
        {"\xF0\x9F\x94\x91"
         "abcdefg",
         false},  // one 4-byte key emoji: 8 scalars, pool 58
    };
    for (const Case& c : cases) EXPECT_EQ(is_weak_password(c.password), c.weak) << c.password;
}

// Each class present adds its size once: 26 for lower case, 26 for upper case, 10 for digits and
// 32 for everything else. "0\xC3\xA9" is therefore 10 + 32 = 42.
TEST(WeakPassword, PoolSumsTheClassesPresent) {
    EXPECT_EQ(character_pool(""), 0u);
    EXPECT_EQ(character_pool("a"), 26u);
    EXPECT_EQ(character_pool("aZ"), 52u);
    EXPECT_EQ(character_pool("aZ0"), 62u);
    EXPECT_EQ(character_pool("aZ0~"), 94u);
    EXPECT_EQ(character_pool("0\xC3\xA9"), 42u);
    EXPECT_EQ(scalar_count("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91"), 4u);
}

TEST(WeakEntries, ListsWeakRowsInStoredOrder) {
    auto refs = weak_entries(rows_of({{"a", "abcdefgh"}, {"b", ""}, {"c", "correct horse"}, {"d", "1234"}}));
    EXPECT_EQ(ids_of(refs), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(refs[0].name, "name a");
}

// Passwords match only when equal in every character, so "Hunter2" and "hunter2 " stay out of the
// first group. Groups follow their first member, which puts a's group before b's. Empty passwords
// form no group, and a password used once is not listed.
TEST(DuplicateGroups, GroupsEqualNonEmptyPasswordsInStoredOrder) {
    auto groups = duplicate_groups(rows_of({
        {"a", "hunter2"},
        {"b", "pass"},
        {"c", "hunter2"},
        {"d", ""},
        {"e", ""},
        {"f", "Hunter2"},
        {"g", "pass"},
        {"h", "hunter2"},
        {"i", "alone"},
        {"j", "hunter2 "},
    }));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(ids_of(groups[0]), (std::vector<std::string>{"a", "c", "h"}));
    EXPECT_EQ(ids_of(groups[1]), (std::vector<std::string>{"b", "g"}));
    EXPECT_EQ(groups[1][1].name, "name g");
    EXPECT_TRUE(duplicate_groups(rows_of({{"a", "x"}, {"b", "y"}})).empty());
}

TEST(OldEntries, ReferenceTimeAndBoundary) {
    const std::int64_t month = seconds_per_month;
    const std::int64_t now = 100 * month;
    // The third argument is the entry's own time and the fourth its password time.
    auto entry = [](std::string id, std::string password, std::int64_t modified, std::int64_t password_modified) {
        Entry e;
        e.id = id;
        e.name = "name " + id;
        e.password = std::move(password);
        e.modified = modified;
        e.password_modified = password_modified;
        return e;
    };
    // With a span of 6 months the limit lies at month 94, and only earlier times are old. A
    // positive password_modified decides, even when modified says otherwise; if it is zero,
    // modified is used. Entries with no positive time, or with no password, are left out.
    const std::vector<Entry> entries = {
        entry("exact", "pw", 0, now - 6 * month),               // exactly the span: not old
        entry("second", "pw", 0, now - 6 * month - 1),          // one second more: old
        entry("by-modified", "pw", now - 7 * month, 0),         // no password time: modified decides
        entry("pw-newer", "pw", now - 9 * month, now - month),  // password_modified wins
        entry("pw-older", "pw", now, now - 9 * month),
        entry("no-times", "pw", 0, 0),
        entry("empty", "", now - 9 * month, now - 9 * month),
        entry("negative", "pw", -5, -5),
    };
    EXPECT_EQ(ids_of(old_entry_refs(entries, 6, now)),
              (std::vector<std::string>{"second", "by-modified", "pw-older"}));
    EXPECT_EQ(old_entry_refs(entries, 6, now)[0].name, "name second");

    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t months;
        std::size_t found;
    };
    // The entry's time is 1 and the clock stands at the largest 64-bit value, so a span of one
    // month finds it. From max / month + 1 the product no longer fits; held at the maximum, the
    // limit becomes 0 and time 1 is not before it. Zero and negative spans find nothing.
    const std::vector<Entry> ancient = {entry("a", "pw", 1, 1)};
    const Case cases[] = {
        {0, 0},
        {-1, 0},
        {std::numeric_limits<std::int64_t>::min(), 0},
        {1, 1},
        {max / month + 1, 0},  // saturates instead of wrapping negative
        {max, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(old_entry_refs(ancient, c.months, max).size(), c.found) << c.months;
    }
}

}  // namespace
}  // namespace orv::vault
