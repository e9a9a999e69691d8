/*
 * Checks same_text against the == of std::string_view over a table of pairs, calling it in both
 * argument orders so that the answer cannot depend on which side comes first.
 */
#include "common/same_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orv {
namespace {

using namespace std::string_view_literals;

TEST(SameText, AgreesWithTheStringsOwnEquality) {
    const std::string long_id(40, 'A');
    const std::string long_other = long_id.substr(0, 39) + "B";
    // The rows with \0 need the sv suffix: without it the view would end at the first NUL and both
    // would hold just "a".
    const struct {
        std::string_view a, b;
    } rows[] = {
        {"", ""},
        {"a", ""},
        {"", "a"},
        {"Group 1", "Group 1"},
        {"Group 1", "Group 2"},
        {"abc", "abcd"},
        {"a\0b"sv, "a\0c"sv},
        {"a\0b"sv, "a\0b"sv},
        {long_id, long_id},
        {long_id, long_other},
        {"\xc3\xa9", "\xc3\xa8"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(same_text(row.a, row.b), row.a == row.b) << '"' << row.a << "\" vs \"" << row.b << '"';
        EXPECT_EQ(same_text(row.b, row.a), row.a == row.b);
    }
}

}  // namespace
}  // namespace orv
