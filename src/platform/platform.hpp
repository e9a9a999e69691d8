// What the application needs of the desktop. The GTK implementation lives in
// linux/, an in-memory one for the driver and tests in headless/. Every call
// may come from a worker thread; implementations marshal to their main loop.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"

namespace orv::platform {

struct FileFilter {
    std::string name;                     // e.g. "Orvane"
    std::vector<std::string> extensions;  // without the dot, e.g. {"orvane"}
};

enum class DialogKind { OpenFile, SaveFile, PickFolder };

struct DialogRequest {
    DialogKind kind = DialogKind::OpenFile;
    std::string title;
    std::string suggested_name;  // SaveFile only
    std::vector<FileFilter> filters;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Blocks until the user answers; nullopt when cancelled.
    virtual std::optional<std::filesystem::path> run(const DialogRequest& request) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // `secret` also offers the hint that tells clipboard histories not to keep it.
    virtual bool set_text(const std::string& text, bool secret) = 0;
    virtual bool clear() = 0;
};

// The one window "main".
class Window {
public:
    virtual ~Window() = default;
    virtual bool set_title(const std::string& title) = 0;
    // Icon by name (see config/icons): "key-<level>-<theme>", "notepad", "default".
    virtual bool set_icon(const std::string& icon) = 0;
    virtual void show() = 0;  // show, unminimise and focus; failures ignored
    virtual void hide() = 0;
};

class Tray {
public:
    virtual ~Tray() = default;
    virtual void set_labels(const std::string& show, const std::string& quit) = 0;
    virtual void set_tooltip(const std::string& tooltip) = 0;
    virtual void set_tray_icon(const std::string& icon) = 0;
};

// The user's own folders, as the desktop names them.
class UserFolders {
public:
    virtual ~UserFolders() = default;
    virtual std::optional<std::filesystem::path> home() const = 0;
    // Where applications keep their data, and their configuration.
    virtual std::optional<std::filesystem::path> data_home() const = 0;
    virtual std::optional<std::filesystem::path> config_home() const = 0;
};

// The argument a start at login passes: the program then stays in the tray.
inline constexpr std::string_view startup_flag = "--startup";

// Starting the program, hidden in the tray, when the user logs in.
class StartAtLogin {
public:
    virtual ~StartAtLogin() = default;
    virtual bool enable() = 0;
    // Fails when it was not on.
    virtual bool disable() = 0;
    virtual bool enabled() = 0;
};

// Hands a downloaded package to the desktop's handler for its type.
class PackageOpener {
public:
    virtual ~PackageOpener() = default;
    // True once the handler launched.
    virtual bool open(const std::filesystem::path& file) = 0;
};

// One running instance: later launches hand their wish over to it.
class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // `on_launch` runs on the main loop for each later launch.
    virtual void serve(std::function<void()> on_launch) = 0;
};

// Answers one call of the page exactly once, from any thread: the result's
// JSON text, or the rejection text. The text may be a secret.
using BridgeReply = std::function<void(bool ok, std::string text)>;
// Takes one call of the page: the command's name and its argument value.
using Bridge = std::function<void(std::string name, json::Value args, BridgeReply reply)>;

// Everything the commands reach of the desktop, owned by the program or the driver.
struct Services {
    Dialogs& dialogs;
    Clipboard& clipboard;
    Window& window;
    Tray& tray;
    const UserFolders& folders;
    StartAtLogin& login;
    PackageOpener& opener;
};

}  // namespace orv::platform
