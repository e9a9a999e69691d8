/*
 * Stands in for the desktop's dialogs, clipboard, window and tray with plain fields in memory.
 * Calls made through the platform interfaces change or consume those fields, while the extra
 * methods let the driver or a test prepare answers and read results back. Each method here holds
 * its object's mutex for its whole body, so calls may come from several threads; the mutex is not
 * recursive, so one of these methods must not call another on the same object.
 */
#include "platform/headless/headless.hpp"

namespace orv::platform::headless {

void QueuedDialogs::push(std::optional<std::filesystem::path> answer) {
    std::lock_guard lock(mu_);
    answers_.push_back(std::move(answer));
}

// Never waits and ignores the request: answers come out in the order they were pushed.
std::optional<std::filesystem::path> QueuedDialogs::run(const DialogRequest&) {
    std::lock_guard lock(mu_);
    if (answers_.empty()) return std::nullopt;  // nothing queued: cancelled
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

bool MemoryClipboard::set_text(const std::string& text, bool secret) {
    std::lock_guard lock(mu_);
    // A refused write returns before touching anything, so the earlier text and hint can still be
    // read.
    if (refusing_) return false;
    text_ = text;
    secret_ = secret;
    return true;
}

bool MemoryClipboard::clear() {
    std::lock_guard lock(mu_);
    if (refusing_) return false;
    text_.clear();
    secret_ = false;
    return true;
}

std::string MemoryClipboard::text() const {
    std::lock_guard lock(mu_);
    return text_;
}

bool MemoryClipboard::secret_hint() const {
    std::lock_guard lock(mu_);
    return secret_;
}

void MemoryClipboard::set_refusing(bool refusing) {
    std::lock_guard lock(mu_);
    refusing_ = refusing;
}

bool MemoryWindow::set_title(const std::string& title) {
    std::lock_guard lock(mu_);
    snap_.title = title;
    return true;
}

bool MemoryWindow::set_icon(const std::string& icon) {
    std::lock_guard lock(mu_);
    snap_.icon = icon;
    return true;
}

void MemoryWindow::show() {
    std::lock_guard lock(mu_);
    snap_.visible = true;
}

void MemoryWindow::hide() {
    std::lock_guard lock(mu_);
    snap_.visible = false;
}

void MemoryWindow::set_labels(const std::string& show, const std::string& quit) {
    std::lock_guard lock(mu_);
    snap_.tray_show = show;
    snap_.tray_quit = quit;
}

void MemoryWindow::set_tooltip(const std::string& tooltip) {
    std::lock_guard lock(mu_);
    snap_.tray_tooltip = tooltip;
}

void MemoryWindow::set_tray_icon(const std::string& icon) {
    std::lock_guard lock(mu_);
    snap_.tray_icon = icon;
}

// Copied under one lock, so all the fields belong to the same moment.
WindowSnapshot MemoryWindow::snapshot() const {
    std::lock_guard lock(mu_);
    return snap_;
}

}  // namespace orv::platform::headless
