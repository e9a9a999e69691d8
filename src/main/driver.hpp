// The test driver: the program's dispatcher behind a line protocol instead of
// a window. One JSON object per input line, one answer line per input line.
// The desktop is the headless one; the user's folders, start at login and
// the package opener are the program's own (plain files and processes).
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "app/app.hpp"
#include "platform/headless/headless.hpp"
#include "platform/linux/autostart.hpp"
#include "platform/linux/package_opener.hpp"
#include "platform/linux/user_folders.hpp"

namespace orv::app::driver {

class Driver {
public:
    // `emit` receives each answer line (without the line feed); it is called
    // from worker threads too, never twice at once. A successful
    // install_update ends the process between two answer lines.
    // `opener` opens verified update packages.
    explicit Driver(std::function<void(const std::string&)> emit,
                    config::AppContext context = config::build_app_context(),
                    std::string opener = platform::linux_host::default_package_opener);
    ~Driver();

    // Handles one input line; its answer is emitted now (directives, errors)
    // or when its task ends (commands).
    void handle_line(std::string& line);
    // Waits until every command has answered.
    void finish();

    platform::headless::QueuedDialogs& dialogs() { return dialogs_; }
    platform::headless::MemoryClipboard& clipboard() { return clipboard_; }
    platform::headless::MemoryWindow& window() { return window_; }
    App& app() { return app_; }

private:
    // Emits the line, then wipes it.
    void emit_line(std::string line);

    std::function<void(const std::string&)> emit_;
    std::mutex emit_mu_;
    config::AppContext context_;
    platform::headless::QueuedDialogs dialogs_;
    platform::headless::MemoryClipboard clipboard_;
    platform::headless::MemoryWindow window_;
    platform::linux_host::XdgFolders folders_;
    platform::linux_host::DesktopAutostart login_;
    platform::linux_host::SpawnOpener opener_;
    App app_;
};

// Reads the descriptor `input` to its end, writing answers to stdout;
// returns the exit code.
int run_driver(int input, config::AppContext context = config::build_app_context(),
               std::string opener = platform::linux_host::default_package_opener);

}  // namespace orv::app::driver
