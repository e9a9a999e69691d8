// What the application needs of the desktop. The GTK implementation lives in
// linux/, an in-memory one for the driver and tests in headless/. Every call
// may come from a worker thread; implementations marshal to their main loop.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// Everything the commands reach of the desktop, owned by the program or the driver.
struct Services {
    Dialogs& dialogs;
    Clipboard& clipboard;
    Window& window;
    Tray& tray;
};

}  // namespace orv::platform
