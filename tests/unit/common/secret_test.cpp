#include "common/secret.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

namespace orv {
namespace {

const std::string old_text(40, 'S');  // on the heap, past any inline buffer
const std::string new_text = "short";

// Whether none of the old text's bytes is left past the text in `s`.
bool tail_clean(const std::string& s) {
    const char* begin = s.data() + s.size();
    return std::all_of(begin, s.data() + s.capacity(), [](char c) { return c == '\0'; });
}

// A replacement that keeps the buffer must not leave the old text's tail in it.
TEST(WipedString, ReplacingKeepsNoStaleTail) {
    const struct {
        const char* name;
        std::function<void(WipedString&)> assign;
    } cases[] = {
        {"copy of a WipedString", [](WipedString& s) { const WipedString o(new_text); s = o; }},
        {"copy of a string", [](WipedString& s) { s = new_text; }},
        {"a string view", [](WipedString& s) { s = std::string_view(new_text); }},
        {"a literal", [](WipedString& s) { s = "short"; }},
    };
    for (const auto& c : cases) {
        WipedString s(old_text);
        const char* buffer = s.data();
        c.assign(s);
        EXPECT_EQ(s, new_text) << c.name;
        ASSERT_EQ(s.data(), buffer) << c.name << ": the case needs a reused buffer";
        EXPECT_TRUE(tail_clean(s)) << c.name;
    }
}

// A move hands the old buffer to the source, which must not read as the old text.
TEST(WipedString, MovingInLeavesTheOldTextNowhere) {
    for (const bool from_plain : {false, true}) {
        WipedString s(old_text);
        const char* buffer = s.data();
        std::string plain(50, 'n');
        WipedString wiped(std::string(50, 'n'));
        if (from_plain) {
            s = std::move(plain);
        } else {
            s = std::move(wiped);
        }
        const std::string& source = from_plain ? plain : static_cast<const std::string&>(wiped);
        EXPECT_EQ(s, std::string(50, 'n'));
        ASSERT_EQ(source.data(), buffer) << from_plain << ": the case needs the buffers swapped";
        EXPECT_TRUE(source.empty());
        EXPECT_TRUE(tail_clean(source)) << from_plain;
    }
}

TEST(WipedString, ReadsAndComparesAsAString) {
    WipedString s("abc");
    const std::string& plain = s;
    EXPECT_EQ(plain, "abc");
    EXPECT_TRUE(s == std::string("abc"));
    EXPECT_TRUE(s != WipedString("abd"));
    WipedString copy = s;
    WipedString moved = std::move(copy);
    EXPECT_EQ(moved, "abc");
}

}  // namespace
}  // namespace orv
