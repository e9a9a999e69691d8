// The shell's commands through the command table, on the in-memory desktop,
// and the start-at-login entry on disk.
#include <gtest/gtest.h>

#include <gio/gdesktopappinfo.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app.hpp"
#include "app/identity.hpp"
#include "platform/headless/headless.hpp"
#include "platform/linux/autostart.hpp"
#include "platform/linux/package_opener.hpp"
#include "platform/linux/user_folders.hpp"

namespace orv::app {
namespace {

namespace fs = std::filesystem;
using platform::headless::MemoryWindow;
using namespace platform::linux_host;

// A window system that refuses icons, as when the image cannot be converted.
class RefusingWindow final : public platform::Window {
public:
    bool set_title(const std::string& t) override {
        title = t;
        return true;
    }
    // The refusal is what makes set_disguise and set_level_icon answer e.internal in the test that
    // uses this window.
    bool set_icon(const std::string&) override { return false; }
    void show() override {}
    void hide() override {}
    std::string title = "Tavlin";
};

// What one App runs on in these tests. Keep ctx and folders above login: members are initialised
// in order of declaration, and login is built from both.
struct Desktop {
    config::AppContext ctx = config::build_app_context();
    platform::headless::QueuedDialogs dialogs;
    platform::headless::MemoryClipboard clipboard;
    MemoryWindow window{"Tavlin"};
    XdgFolders folders;
    DesktopAutostart login{folders, ctx.identity.product_name, current_program()};
    SpawnOpener opener;

    // Only the third place takes the given window. The fourth is the in-memory window whichever
    // one is passed, so a test with another window still reads the tray's state from d.window.
    platform::Services services(platform::Window& w) {
        return {dialogs, clipboard, w, window, folders, login, opener};
    }
    platform::Services services() { return services(window); }
};

// Runs one command the way the table would and hands back its answer. The responder writes into a
// local by reference, so this suits only commands that answer before run_command_task returns. The
// args must be valid JSON, as the parsed value is dereferenced at once.
Outcome call(App& app, const std::string& name, const std::string& args) {
    const CommandBody* body = app.commands.find(name);
    EXPECT_NE(body, nullptr) << name;
    Outcome out;
    CommandRequest req{name, *json::parse(args), Responder([&](Outcome o) { out = std::move(o); })};
    run_command_task(app, *body, req);
    return out;
}

// Texts are compared exactly, with no folding of case. Only "light" picks a light icon, so "Light"
// and an empty theme both give the dark one, and a level other than "parano" or "fort", such as
// "Parano", falls back to normal. With the disguise on, level and theme play no part.
TEST(Identity, LevelIconNamesMatchExactTexts) {
    struct Case {
        const char* level;
        const char* theme;
        const char* icon;
    };
    const Case cases[] = {
        {"parano", "light", "key-parano-light"}, {"parano", "Light", "key-parano-dark"},
        {"parano", "", "key-parano-dark"},       {"fort", "light", "key-fort-light"},
        {"fort", "dark", "key-fort-dark"},       {"Parano", "light", "key-normal-light"},
        {"", "dark", "key-normal-dark"},         {"normal", "light", "key-normal-light"},
    };
    for (const auto& c : cases) EXPECT_EQ(level_icon(c.level, c.theme), c.icon) << c.level << "/" << c.theme;
    EXPECT_EQ(identity_icon(true, "parano", "light"), "notepad");
}

// Follows one window through three states: plain, disguised and plain again. The disguise command
// sets the window's icon, the title, the tray icon and the tooltip together, while the level
// command touches only the window's icon, and not even that during the disguise.
TEST(Identity, DisguiseChangesWindowAndTrayAndFreezesTheLevelIcon) {
    Desktop d;
    App app(d.ctx, d.services());
    EXPECT_EQ(call(app, "set_level_icon", R"({"level":"fort","theme":"light"})").text, "null");
    auto s = d.window.snapshot();
    EXPECT_EQ(s.icon, "key-fort-light");
    EXPECT_EQ(s.title, "Tavlin");
    EXPECT_EQ(s.tray_icon, "");  // only the window's icon changes

    EXPECT_EQ(call(app, "set_disguise", R"({"on":true,"title":"Bloc-notes","level":"fort","theme":"light"})").text,
              "null");
    // Answers null like a success, yet the snapshot below still shows the notepad icon.
    EXPECT_EQ(call(app, "set_level_icon", R"({"level":"parano","theme":"dark"})").text, "null");
    s = d.window.snapshot();
    EXPECT_EQ(s.icon, "notepad");
    EXPECT_EQ(s.title, "Bloc-notes");
    EXPECT_EQ(s.tray_icon, "notepad");
    EXPECT_EQ(s.tray_tooltip, "Bloc-notes");

    EXPECT_EQ(call(app, "set_disguise", R"({"on":false,"title":"Orvane","level":"parano","theme":"dark"})").text,
              "null");
    EXPECT_EQ(call(app, "set_level_icon", R"({"level":"normal","theme":"light"})").text, "null");
    s = d.window.snapshot();
    EXPECT_EQ(s.icon, "key-normal-light");
    // The tray keeps the icon chosen from the level and theme sent with "on":false; the later
    // set_level_icon reached the window alone.
    EXPECT_EQ(s.tray_icon, "key-parano-dark");
    EXPECT_EQ(s.title, "Orvane");
}

// A disguise must not be half applied: when the icon is refused, the command fails and neither the
// new title nor the tray icon may show.
TEST(Identity, RefusedWindowIconLeavesTitleAndTrayAlone) {
    Desktop d;
    RefusingWindow refusing;
    App app(d.ctx, d.services(refusing));
    Outcome out = call(app, "set_disguise", R"({"on":true,"title":"Bloc-notes","level":"normal","theme":"dark"})");
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, "e.internal");
    EXPECT_EQ(refusing.title, "Tavlin");
    EXPECT_EQ(d.window.snapshot().tray_icon, "");
    EXPECT_EQ(call(app, "set_level_icon", R"({"level":"fort","theme":"dark"})").text, "e.internal");
}

TEST(Identity, TrayLabelsAreTakenUnchanged) {
    Desktop d;
    App app(d.ctx, d.services());
    EXPECT_EQ(call(app, "update_tray_labels", R"({"show":"Open","quit":"Quit"})").text, "null");
    EXPECT_EQ(d.window.snapshot().tray_show, "Open");
    // Empty labels replace the earlier ones; they do not mean "keep what is there".
    EXPECT_EQ(call(app, "update_tray_labels", R"({"show":"","quit":""})").text, "null");
    auto s = d.window.snapshot();
    EXPECT_EQ(s.tray_show, "");
    EXPECT_EQ(s.tray_quit, "");
    // A missing argument is refused with a message that names both the argument and the command.
    Outcome bad = call(app, "update_tray_labels", R"({"show":"x"})");
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.text.starts_with("invalid args `quit` for command `update_tray_labels`")) << bad.text;
}

// Gives each test a fresh folder and points XDG_CONFIG_HOME into it, so that enabling start at
// login writes there and not into the configuration of whoever runs the tests.
class Autostart : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/orv-autostart-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir);
    }
    fs::path dir;
    config::AppContext ctx = config::build_app_context();
    XdgFolders folders;
    const std::string product = ctx.identity.product_name;
};

// The path passes through two layers of escaping. Quoting the argument puts a backslash before a
// quote, dollar, backtick or backslash, and the string rules of desktop entries then double each
// backslash. One backslash in the path therefore ends as four, and a quote as two backslashes and
// the quote. A percent sign is doubled because a single one would begin a field code.
TEST_F(Autostart, ExecQuotesAndEscapesThePath) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/bin/orvane", R"("/usr/bin/orvane")"},    {"/opt/My Apps/orvane", R"("/opt/My Apps/orvane")"},
        {"/opt/a\"b/$x`y", R"("/opt/a\\"b/\\$x\\`y")"}, {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
        {"/opt/100%/run", R"("/opt/100%%/run")"},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop_exec_argument(c.path), c.exec) << c.path;
    EXPECT_EQ(autostart_entry(product, "/opt/My Apps/orvane"),
              "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tavlin\n"
              "Exec=\"/opt/My Apps/orvane\" --startup\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}

// Walks through the life of the entry: absent, enabled, hidden by hand, removed. Each step depends
// on the file the one before it left.
TEST_F(Autostart, EnableDisableAndAskThroughTheCommands) {
    Desktop d;
    App app(d.ctx, d.services());
    EXPECT_EQ(autostart_path(folders, product), dir / "config" / "autostart" / "Tavlin.desktop");
    EXPECT_EQ(call(app, "get_autostart", "{}").text, "false");
    EXPECT_EQ(call(app, "set_autostart", R"({"enabled":false})").text, "e.internal");  // nothing to remove
    EXPECT_EQ(call(app, "set_autostart", R"({"enabled":true})").text, "null");
    EXPECT_EQ(call(app, "get_autostart", "{}").text, "true");
    std::ifstream in(*autostart_path(folders, product));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Exec=" + desktop_exec_argument(current_program()->string()) + " --startup\n"),
              std::string::npos);
    // Hidden=true in a desktop entry means it is to be treated as deleted. The commands must then
    // report false although the file exists, and disabling must still remove it.
    std::ofstream(*autostart_path(folders, product), std::ios::app) << "Hidden=true\n";
    EXPECT_EQ(call(app, "get_autostart", "{}").text, "false");
    EXPECT_EQ(call(app, "set_autostart", R"({"enabled":false})").text, "null");
    EXPECT_FALSE(fs::exists(*autostart_path(folders, product)));
}

TEST_F(Autostart, ProgramReplacedWhileRunningKeepsItsInstalledPath) {
    // As a package upgrade does: the running file is replaced by a rename.
    const fs::path program = dir / "bin" / "orvane";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child only calls execl and, should that fail, _exit, so it never runs the rest of the
    // test or the parent's exit handlers.
    if (pid == 0) {
        ::execl(program.c_str(), "orvane", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const fs::path exe = "/proc/" + std::to_string(pid) + "/exe";
    // Until the exec has happened the link names the test program itself. Polls for up to 100
    // times 20 ms, two seconds in all.
    for (int i = 0; i < 100 && fs::read_symlink(exe) != program; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(fs::read_symlink(exe), program);
    fs::copy_file("/bin/sleep", dir / "bin" / "orvane.new");
    fs::rename(dir / "bin" / "orvane.new", program);
    // Has to be read while the child is alive, as the link cannot be read once the process is
    // killed.
    const fs::path link = fs::read_symlink(exe);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Linux adds this suffix when the running file's name has been removed or replaced.
    // program_from_exe_link takes it off to get back to the path where the new file now lies.
    EXPECT_EQ(link, program.string() + " (deleted)");
    EXPECT_EQ(program_from_exe_link(link), program);

    // A file that really bears the suffix is the program itself.
    const fs::path odd = dir / "bin" / "odd (deleted)";
    std::ofstream(odd) << "x";
    // Here a file exists under the full name, suffix included, so nothing may be cut off.
    EXPECT_EQ(program_from_exe_link(odd), odd);
    EXPECT_EQ(program_from_exe_link(program), program);
}

// Checks the escaping against a real reader: GIO parses the written entry, undoes both layers and
// starts the program. The path holds a space, a dollar, quotes and backticks, each of which would
// split or change it if left bare.
TEST_F(Autostart, DesktopLauncherStartsAProgramWhosePathHasSpacesAndQuotes) {
    fs::path program = dir / "My Apps $HOME" / "run \"me\" `now`";
    fs::create_directories(program.parent_path());
    const fs::path out = dir / "argv.txt";
    // The script writes its own path and its arguments one per line, first to a .tmp name and then
    // moved into place, so the polling below cannot read a half-written file.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << out.string() << ".tmp' && mv '"
                           << out.string() << ".tmp' '" << out.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(DesktopAutostart(folders, product, program).enable());

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(autostart_path(folders, product)->c_str());
    ASSERT_NE(info, nullptr);
    GError* error = nullptr;
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << (error ? error->message : "");
    g_object_unref(info);
    // The launch returns without waiting for the program, so allow it up to 100 times 50 ms, five
    // seconds.
    for (int i = 0; i < 100 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::stringstream argv;
    argv << in.rdbuf();
    // The path arrives whole, with $HOME unexpanded, and --startup is a separate argument.
    EXPECT_EQ(argv.str(), program.string() + "\n--startup\n");
}

}  // namespace
}  // namespace orv::app
