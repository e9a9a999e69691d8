// When the opener counts as launched.
#include <gtest/gtest.h>

#include "platform/linux/package_opener.hpp"
#include "temp_folder.hpp"

namespace orv::platform::linux_host {
namespace {

using namespace std::chrono_literals;

TEST(Opener, LaunchedWhenItSucceedsOrKeepsRunning) {
    // Still running when the grace ends, and failing only later: launched.
    test::TempFolder folder;
    const auto slow_failure = folder.path() / "slow-failure";
    test::spill(slow_failure, "#!/bin/sh\nexec 2>/dev/null\nsleep 5\nexit 1\n");
    std::filesystem::permissions(slow_failure, std::filesystem::perms::owner_all);

    // Openers that end get a long grace: they are judged by how they end,
    // however slowly a loaded machine starts them.
    struct Case {
        std::string opener;
        const char* argument;
        std::chrono::milliseconds grace;
        bool launched;
    };
    const Case cases[] = {
        {"true", "/x", 60s, true},
        {"false", "/x", 60s, false},
        {"/nonexistent/opener", "/x", 60s, false},
        {"sleep", "no-number", 60s, false},
        {slow_failure.string(), "/x", 300ms, true},
    };
    for (const Case& c : cases) EXPECT_EQ(open_with(c.opener, c.argument, c.grace), c.launched) << c.opener;
}

TEST(Opener, GetsThePathAsItsOnlyArgument) {
    test::TempFolder folder;
    const auto script = folder.path() / "record";
    const auto log = folder.path() / "log";
    test::spill(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + log.string() + "'\necho noise\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ASSERT_TRUE(open_with(script.string(), "/tmp/a b/pkg.deb", 5s));
    EXPECT_EQ(test::slurp(log), "1|/tmp/a b/pkg.deb|");
}

}  // namespace
}  // namespace orv::platform::linux_host
