// In-memory desktop for the driver and tests: dialogs answer from a queue,
// the clipboard and the window only remember what they were told.
#pragma once

#include <deque>
#include <mutex>

#include "platform/platform.hpp"

namespace orv::platform::headless {

class QueuedDialogs final : public Dialogs {
public:
    // Queues the answer of the next dialog; nullopt means cancelled.
    void push(std::optional<std::filesystem::path> answer);
    std::optional<std::filesystem::path> run(const DialogRequest& request) override;

private:
    mutable std::mutex mu_;
    std::deque<std::optional<std::filesystem::path>> answers_;
};

class MemoryClipboard final : public Clipboard {
public:
    bool set_text(const std::string& text, bool secret) override;
    bool clear() override;
    std::string text() const;
    bool secret_hint() const;
    // Makes the next writes fail, as a clipboard held by another program does.
    void set_refusing(bool refusing);

private:
    mutable std::mutex mu_;
    std::string text_;
    bool secret_ = false;
    bool refusing_ = false;
};

struct WindowSnapshot {
    std::string title;
    std::string icon;
    bool visible = false;
    std::string tray_show;
    std::string tray_quit;
    std::string tray_tooltip;
    std::string tray_icon;
};

class MemoryWindow final : public Window, public Tray {
public:
    explicit MemoryWindow(std::string title) { snap_.title = std::move(title); }
    bool set_title(const std::string& title) override;
    bool set_icon(const std::string& icon) override;
    void show() override;
    void hide() override;
    void set_labels(const std::string& show, const std::string& quit) override;
    void set_tooltip(const std::string& tooltip) override;
    void set_tray_icon(const std::string& icon) override;
    WindowSnapshot snapshot() const;

private:
    mutable std::mutex mu_;
    WindowSnapshot snap_;
};

}  // namespace orv::platform::headless
