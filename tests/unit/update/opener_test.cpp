// When the opener counts as launched.
#include <gtest/gtest.h>

#include "app/update_opener.hpp"
#include "temp_folder.hpp"

namespace orv::app {
namespace {

using namespace std::chrono_literals;

// An opener counts as launched if it exits with success or is still running when the wait ends.
// "sleep 2" outlasts the 300 ms, while "sleep no-number" exits with an error well within it.
TEST(Opener, LaunchedWhenItSucceedsOrKeepsRunning) {
    struct Case {
        const char* opener;
        const char* argument;
        bool launched;
    };
    const Case cases[] = {
        {"true", "/x", true},
        {"false", "/x", false},
        {"/nonexistent/opener", "/x", false},
        {"sleep", "2", true},  // still running after the grace period
        {"sleep", "no-number", false},
    };
    for (const Case& c : cases) EXPECT_EQ(open_with(c.opener, c.argument, 300ms), c.launched) << c.opener;
}

TEST(Opener, GetsThePathAsItsOnlyArgument) {
    test::TempFolder folder;
    const auto script = folder.path() / "record";
    const auto log = folder.path() / "log";
    // printf repeats its format for each argument, so the log holds the argument count and then
    // the arguments, each ended by a bar. A path split at its space would give a count of 2.
    test::spill(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + log.string() + "'\necho noise\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The long wait lets the script finish, so the log is complete when it is read.
    ASSERT_TRUE(open_with(script.string(), "/tmp/a b/pkg.deb", 5s));
    EXPECT_EQ(test::slurp(log), "1|/tmp/a b/pkg.deb|");
}

}  // namespace
}  // namespace orv::app
