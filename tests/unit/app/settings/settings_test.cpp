/*
 * Covers the settings file from text to disk, and the paths derived from it. Text goes through
 * parse_settings and settings_text, files through load_settings, save_settings and
 * update_settings, and the path functions combine the environment, the identifier and the saved
 * vault_path. Loading has no failure result, whereas saving and updating report theirs. Tests that
 * alter the environment use the DataPaths fixture, which puts it back.
 */
#include "app/settings/settings.hpp"
#include "platform/linux/user_folders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "app/settings/paths.hpp"
#include "temp_dir.hpp"

namespace orv::app {
namespace {

// Built once, before any test sets a variable, yet the tests expect the new values, so the folders
// must be looked up at each call.
const platform::linux_host::XdgFolders folders;

using test::mode_of;
using test::slurp;
using test::TempDir;
namespace fs = std::filesystem;

// The same fields may come as an object or as an array in the order vault_path,
// autostart_initialized, discreet, with the missing tail left at its defaults. Unknown keys are
// skipped, even repeated. A null vault_path means none, while an empty string is kept as a value.
TEST(Settings, ParseAcceptsAndDefaults) {
    const struct {
        const char* text;
        std::optional<std::string> vault_path;
        bool autostart;
        bool discreet;
    } cases[] = {
        {"{}", std::nullopt, false, false},
        {" \t\r\n{}\n ", std::nullopt, false, false},
        {R"({"vault_path":"/x/notes.dat","autostart_initialized":true,"discreet":true})", "/x/notes.dat", true,
         true},
        {R"({"vault_path":null,"discreet":true})", std::nullopt, false, true},
        {R"({"vault_path":""})", "", false, false},
        {R"({"other":1,"other":[2],"discreet":true})", std::nullopt, false, true},
        {R"(["/a"])", "/a", false, false},
        {R"([null,true,true])", std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        auto config = parse_settings(c.text);
        ASSERT_TRUE(config) << c.text;
        EXPECT_EQ(config->vault_path, c.vault_path) << c.text;
        EXPECT_EQ(config->autostart_initialized, c.autostart) << c.text;
        EXPECT_EQ(config->discreet, c.discreet) << c.text;
    }
}

// Stricter than it may seem beside the accepted cases: a known key may not appear twice, null is
// allowed for vault_path but not for a flag, an array needs at least one and at most three
// elements, and nothing but white space may follow the value. A leading byte order mark is refused
// too.
TEST(Settings, ParseRejects) {
    for (const char* text : {
             "",
             "[]",
             "null",
             "\"x\"",
             "{} {}",
             "{},",
             R"({"discreet":true,})",
             "\xEF\xBB\xBF{}",
             R"({"discreet":null})",
             R"({"discreet":1})",
             R"({"vault_path":5})",
             R"({"discreet":true,"discreet":false})",
             R"([null,false,false,false])",
             "{} x",
         }) {
        EXPECT_FALSE(parse_settings(text)) << text;
    }
}

// Fixes the exact bytes: two spaces of indent, this order of fields and no newline at the end. The
// folder "app" does not exist beforehand, so saving also has to create it, closed to others.
TEST(Settings, WrittenBytesAndRoundTrip) {
    TempDir dir;
    const fs::path path = dir / "app" / "config.json";
    Config config;
    // In memory the name holds one backslash and one quote. JSON escapes each, so the file has two
    // backslashes followed by a backslash and the quote.
    config.vault_path = "/home/u/Tavlin/notes\\\".dat";
    config.discreet = true;
    ASSERT_TRUE(save_settings(path, config));
    EXPECT_EQ(slurp(path),
              "{\n"
              "  \"vault_path\": \"/home/u/Tavlin/notes\\\\\\\".dat\",\n"
              "  \"autostart_initialized\": false,\n"
              "  \"discreet\": true\n"
              "}");
    EXPECT_EQ(mode_of(path), 0600u);
    EXPECT_EQ(mode_of(dir / "app"), 0700u);
    const Config back = load_settings(path);
    EXPECT_EQ(back.vault_path, config.vault_path);
    EXPECT_TRUE(back.discreet);
    // A path that was never set is written as null, which parses back to none.
    EXPECT_EQ(settings_text(Config{}),
              "{\n  \"vault_path\": null,\n  \"autostart_initialized\": false,\n  \"discreet\": false\n}");
}

TEST(Settings, UnreadableFilesGiveDefaults) {
    TempDir dir;
    EXPECT_FALSE(load_settings(dir / "missing.json").discreet);
    fs::create_directory(dir / "folder.json");
    EXPECT_FALSE(load_settings(dir / "folder.json").discreet);
    // The object before the trailing text is valid and sets discreet, so a false result shows that
    // nothing is taken from a file that fails to parse as a whole.
    std::ofstream(dir / "bad.json") << R"({"discreet":true} trailing)";
    EXPECT_FALSE(load_settings(dir / "bad.json").discreet);
}

TEST(Settings, FailedSaveKeepsTheFile) {
    TempDir dir;
    const fs::path path = dir / "config.json";
    Config on;
    on.discreet = true;
    ASSERT_TRUE(save_settings(path, on));
    // Saving writes to this temporary name first, so a folder in its place makes the write fail
    // while config.json itself stays writable.
    fs::create_directory(dir / "config.json.tmp");
    EXPECT_FALSE(save_settings(path, Config{}));
    // An update ends in the same save, so it has to report the failure as well.
    EXPECT_FALSE(update_settings(path, [](Config& c) { c.discreet = false; }));
    EXPECT_TRUE(load_settings(path).discreet);
}

TEST(Settings, ConcurrentUpdatesAreNotLost) {
    TempDir dir;
    const fs::path path = dir / "config.json";
    // Each thread sets its own field; an unserialised read-modify-write
    // would lose one of them (or clash on the temporary file).
    for (int round = 0; round < 20; ++round) {
        // Puts both flags back to false, or a loss after the first round would be hidden. The race
        // depends on timing, hence the repeated rounds.
        ASSERT_TRUE(save_settings(path, Config{}));
        std::thread a([&] { EXPECT_TRUE(update_settings(path, [](Config& c) { c.discreet = true; })); });
        std::thread b(
            [&] { EXPECT_TRUE(update_settings(path, [](Config& c) { c.autostart_initialized = true; })); });
        a.join();
        b.join();
        const Config c = load_settings(path);
        ASSERT_TRUE(c.discreet && c.autostart_initialized) << "round " << round;
    }
}

// Remembers XDG_DATA_HOME and HOME and restores them after each test. A variable that was unset is
// unset again, not left as an empty string.
class DataPaths : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A relative or empty XDG_DATA_HOME is ignored in favour of .local/share under HOME. The
// identifier is the last folder and also decides the file name: com.tavlin.app gives cache.dat,
// another one totp.orvane.
TEST_F(DataPaths, XdgDataHomeOnlyWhenAbsolute) {
    config::AppContext ctx;
    ctx.identity.identifier = "com.tavlin.app";
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(app_data_dir(folders, ctx), fs::path("/data/com.tavlin.app"));
    EXPECT_EQ(resolve_totp_path(folders, ctx), fs::path("/data/com.tavlin.app/cache.dat"));
    for (const char* ignored : {"relative/data", ""}) {
        ::setenv("XDG_DATA_HOME", ignored, 1);
        EXPECT_EQ(app_data_dir(folders, ctx), fs::path("/home/u/.local/share/com.tavlin.app")) << ignored;
    }
    ctx.identity.identifier = "org.example.other";
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(resolve_totp_path(folders, ctx), fs::path("/home/u/.local/share/org.example.other/totp.orvane"));
}

TEST_F(DataPaths, VaultPathFollowsTheSetting) {
    TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    config::AppContext ctx;
    ctx.identity.identifier = "com.tavlin.app.beta";  // not the exact identifier: generic names
    const fs::path data = dir / "com.tavlin.app.beta";
    // There is no settings file yet, so the default name in the data folder applies.
    EXPECT_EQ(resolve_vault_path(folders, ctx), data / "vault.orvane");
    EXPECT_EQ(default_names(ctx.identity.identifier).subfolder, "Orvane");
    EXPECT_EQ(default_names("com.tavlin.app").subfolder, "Tavlin");

    Config moved;
    moved.vault_path = "";  // kept as given, even empty
    ASSERT_TRUE(save_settings(data / "config.json", moved));
    // An empty string counts as a chosen path; only null or a missing setting leads back to the
    // default.
    EXPECT_EQ(resolve_vault_path(folders, ctx), fs::path(""));
    moved.vault_path = "/elsewhere/notes.dat";
    ASSERT_TRUE(save_settings(data / "config.json", moved));
    EXPECT_EQ(resolve_vault_path(folders, ctx), fs::path("/elsewhere/notes.dat"));
}

// Writes keep the location they first resolved: a setting changed behind
// the program's back is read only once the kept location is forgotten.
TEST_F(DataPaths, KeptVaultPathIsReadAgainOnlyAfterForget) {
    TempDir dir;
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    config::AppContext ctx;
    ctx.identity.identifier = "com.tavlin.app";
    const fs::path data = dir / "com.tavlin.app";
    VaultPathCache kept(folders, ctx);
    // This first call fixes the location, at a time when no setting exists.
    EXPECT_EQ(kept.resolve(), data / "notes.dat");

    Config moved;
    moved.vault_path = "/elsewhere/notes.dat";
    ASSERT_TRUE(save_settings(data / "config.json", moved));
    // The file on disk already names another place, but the kept answer wins until forget().
    EXPECT_EQ(kept.resolve(), data / "notes.dat");
    kept.forget();
    EXPECT_EQ(kept.resolve(), fs::path("/elsewhere/notes.dat"));
    EXPECT_EQ(kept.resolve(), resolve_vault_path(folders, ctx));
}

// The bytes c3 a9 are valid UTF-8 and pass unchanged. ff cannot occur in UTF-8, so it becomes
// U+FFFD, written ef bf bd.
TEST(PathText, ReplacesWhatIsNotUtf8) {
    EXPECT_EQ(path_text("/d/caf\xc3\xa9"), "/d/caf\xc3\xa9");
    // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
    EXPECT_EQ(path_text("/d/a\xff"
                        "b"),
              "/d/a\xef\xbf\xbd"
              "b");
}

}  // namespace
}  // namespace orv::app
