// What an answer of the update server means against the running version.
#include <gtest/gtest.h>

#include "app/update/check.hpp"
#include "app/update/manifest.hpp"

namespace orv::app {
namespace {

// The three answers of judge_manifest: success without a release, success with one, and an error.
enum class Want { None, Update, Failure };

// The version cases below are all measured against this one.
const config::SemVer running = *config::parse_semver("0.58.2");

// A bare member without outer braces, so that it can be joined into a larger object.
constexpr const char* linux_entry = R"("platforms":{"linux-x86_64":{"url":"https://h/p.deb","signature":"c2ln"}})";

// Puts the version first, then any extra members, then the Linux package. The comma after extra is
// added only when there is one: manifest("0.58.3") gives {"version":"0.58.3","platforms":{...}}.
std::string manifest(const std::string& version, const std::string& extra = "") {
    return R"({"version":")" + version + R"(",)" + extra + (extra.empty() ? "" : ",") + linux_entry + "}";
}

// The cases also show which check comes first. The status decides before the body is looked at, so
// 204 means no update even with garbage in it. The manifest must then be well formed even for an
// older release, as the bad pub_date on 0.1.0 shows. A missing package matters only if the version
// is newer.
TEST(Manifest, AnswersAgainstTheRunningVersion) {
    struct Case {
        const char* what;
        long status;
        std::string body;
        Want want;
        // Read only for Want::Failure, so the other cases can leave it out.
        CheckFailure failure = CheckFailure::NoEndpoint;
    };
    // Versions compare by semantic versioning: 0.100.0 is newer than 0.58.2 because 100 is above
    // 58 as a number, 0.58.2-rc.1 comes before 0.58.2, and 0.58.2+build.7 ranks equal to it.
    const Case cases[] = {
        {"newer patch", 200, manifest("0.58.3"), Want::Update},
        {"newer minor, numeric order", 200, manifest("0.100.0"), Want::Update},
        {"equal", 200, manifest("0.58.2"), Want::None},
        {"older", 200, manifest("0.9.99"), Want::None},
        {"pre-release of the running version", 200, manifest("0.58.2-rc.1"), Want::None},
        {"pre-release of a newer version", 200, manifest("0.58.3-beta.1"), Want::Update},
        {"build metadata only", 200, manifest("0.58.2+build.7"), Want::None},
        {"any 2xx", 203, manifest("1.0.0"), Want::Update},
        {"no content", 204, "", Want::None},
        {"no content ignores a body", 204, "garbage", Want::None},
        {"not found", 404, manifest("1.0.0"), Want::Failure, CheckFailure::Status},
        {"redirect left over", 302, "", Want::Failure, CheckFailure::Status},
        {"server error", 500, "", Want::Failure, CheckFailure::Status},
        {"not JSON", 200, "<html>", Want::Failure, CheckFailure::Manifest},
        {"not an object", 200, "[]", Want::Failure, CheckFailure::Manifest},
        {"no version", 200, std::string("{") + linux_entry + "}", Want::Failure, CheckFailure::Manifest},
        {"version not semantic", 200, manifest("1.0"), Want::Failure, CheckFailure::Manifest},
        {"version with a v", 200, manifest("v1.0.0"), Want::Failure, CheckFailure::Manifest},
        {"version twice", 200, R"({"version":"0.1.0","version":"9.0.0"})", Want::Failure, CheckFailure::Manifest},
        {"notes not text", 200, manifest("1.0.0", R"("notes":5)"), Want::Failure, CheckFailure::Manifest},
        {"bad pub_date", 200, manifest("1.0.0", R"("pub_date":"2024-13-01T00:00:00Z")"), Want::Failure,
         CheckFailure::Manifest},
        {"bad pub_date on an older release", 200, manifest("0.1.0", R"("pub_date":"yesterday")"), Want::Failure,
         CheckFailure::Manifest},
        {"null pub_date and notes", 200, manifest("1.0.0", R"("pub_date":null,"notes":null)"), Want::Update},
        {"newer without this platform", 200,
         R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://h/a","signature":"s"}}})",
         Want::Failure, CheckFailure::NoPackage},
        {"newer without a signature", 200,
         R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://h/a"}}})", Want::Failure,
         CheckFailure::NoPackage},
        {"older without this platform", 200, R"({"version":"0.1.0","platforms":{}})", Want::None},
        {"top-level download", 200, R"({"version":"1.0.0","url":"https://h/t.deb","signature":"c2ln"})",
         Want::Update},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckResult r = judge_manifest(c.status, c.body, running);
        switch (c.want) {
        case Want::None:
            ASSERT_TRUE(r);
            // The result is there but the optional inside it is empty, which is how "up to date"
            // differs from a failed check.
            EXPECT_FALSE(r->has_value());
            break;
        case Want::Update:
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->has_value());
            break;
        case Want::Failure:
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), c.failure);
            break;
        }
    }
}

// Version and signature must come through as the server sent them, while JSON escapes in the notes
// are decoded to UTF-8. Of the two Linux entries the plain linux-x86_64 is taken, although the
// other is listed first. The pub_date has a second of 60 and still passes.
TEST(Manifest, KeepsTheOfferedReleaseAsGiven) {
    auto r = parse_manifest(
        R"({"notes":"Fixes \u00e9","version":"1.2.3-rc.1+b5","pub_date":"2024-02-29T23:59:60.5+01:00",)"
        R"("platforms":{"linux-x86_64-deb":{"url":"https://h/x","signature":"x"},)"
        R"("linux-x86_64":{"url":"https://h/o/pkg.deb","signature":"U0lH"}}})");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->version, "1.2.3-rc.1+b5");
    EXPECT_EQ(r->notes, "Fixes \xc3\xa9");
    ASSERT_TRUE(r->package.has_value());
    EXPECT_EQ(r->package->url, "https://h/o/pkg.deb");
    EXPECT_EQ(r->package->signature, "U0lH");

    auto bare = parse_manifest(manifest("2.0.0"));
    ASSERT_TRUE(bare.has_value());
    // Notes that are missing read as empty text, not as an error.
    EXPECT_EQ(bare->notes, "");
}

// Days are checked against the month and leap year: 2000 has a 29 February as it divides by 400,
// 1900 has none. The T and Z may be lower case, but a zone is required, an offset needs its colon
// and an hour below 24, and a decimal point needs a digit after it. The whole text has to match,
// so one trailing space is enough to refuse it.
TEST(Manifest, Rfc3339DatesOnly) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"2024-05-01T10:20:30Z", true},
        {"2024-05-01t10:20:30z", true},
        {"2024-05-01T10:20:30.123456Z", true},
        {"2024-05-01T10:20:30-07:30", true},
        {"2024-02-29T00:00:00Z", true},
        {"2000-02-29T00:00:00Z", true},
        {"2023-02-29T00:00:00Z", false},
        {"1900-02-29T00:00:00Z", false},
        {"2024-04-31T00:00:00Z", false},
        {"2024-00-10T00:00:00Z", false},
        {"2024-05-01T24:00:00Z", false},
        {"2024-05-01T10:60:00Z", false},
        {"2024-05-01T10:20:61Z", false},
        {"2024-05-01 10:20:30Z", false},
        {"2024-05-01T10:20:30", false},
        {"2024-05-01T10:20:30.Z", false},
        {"2024-05-01T10:20:30+0100", false},
        {"2024-05-01T10:20:30+24:00", false},
        {"2024-05-01", false},
        {"2024-5-01T10:20:30Z", false},
        {"2024-05-01T10:20:30Z ", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_rfc3339(c.text), c.ok) << c.text;
}

// A variable that is unset or empty leaves the configured list in force. Any other value replaces
// the whole list with that single address; it is not added to it.
TEST(Manifest, EnvironmentOverridesTheConfiguredEndpoints) {
    config::UpdateSettings s{{"https://a/orvane/latest-tavlin.json", "https://b/x.json"}, ""};
    ::unsetenv(update_url_variable);
    EXPECT_EQ(update_endpoints(s), s.endpoints);
    ::setenv(update_url_variable, "", 1);
    EXPECT_EQ(update_endpoints(s), s.endpoints);
    ::setenv(update_url_variable, "https://127.0.0.1:9/m.json", 1);
    EXPECT_EQ(update_endpoints(s), std::vector<std::string>{"https://127.0.0.1:9/m.json"});
    ::unsetenv(update_url_variable);
    EXPECT_FALSE(check_for_update({}, running));
    // With nowhere to ask, the check reports a failure, so it cannot be taken for "no update".
    EXPECT_EQ(check_for_update({}, running).error(), CheckFailure::NoEndpoint);
}

}  // namespace
}  // namespace orv::app
