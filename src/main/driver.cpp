/*
 * Serves the application's commands over a line protocol. run_driver cuts its input into lines and
 * hands each to Driver::handle_line, which answers the dialog, clipboard and window directives at
 * once and gives commands to dispatch_command with a responder that emits the answer later.
 * Commands may answer from worker threads and out of order, so the echoed id pairs answer with
 * request, and emit_line and the quit hook share one mutex. Request and answer text is wiped after
 * use, since it may hold secrets.
 */
#include "main/driver.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "common/secret.hpp"
#include "common/write_all.hpp"

namespace orv::app::driver {

namespace {

// Echoes a request's id exactly as it came (any JSON value).
void write_value(std::string& out, const json::Value& v) {
    switch (v.kind) {
    case json::Kind::Null:
    case json::Kind::Unread: out += "null"; break;
    case json::Kind::Bool: out += v.boolean ? "true" : "false"; break;
    case json::Kind::Int: out += std::to_string(v.int_value); break;
    case json::Kind::Uint: out += std::to_string(v.uint_value); break;
    case json::Kind::Float: out += json::format_double(v.float_value); break;
    case json::Kind::String: json::append_quoted(out, v.text); break;
    case json::Kind::Array:
        out += '[';
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            if (i) out += ',';
            write_value(out, v.items[i]);
        }
        out += ']';
        break;
    case json::Kind::Object:
        out += '{';
        for (std::size_t i = 0; i < v.members.size(); ++i) {
            if (i) out += ',';
            json::append_quoted(out, v.members[i].first);
            out += ':';
            write_value(out, v.members[i].second);
        }
        out += '}';
        break;
    }
}

// Scans to the end without stopping, so the last of duplicate keys wins; null when the key is
// absent.
json::Value* member(json::Value& obj, std::string_view key) {
    json::Value* found = nullptr;
    for (auto& m : obj.members) {
        if (m.first == key) found = &m.second;
    }
    return found;
}

// One answer line, built in a buffer sized for it: the text may be a secret.
std::string answer_line(const std::string& prefix, bool ok, std::string_view text) {
    std::string out;
    out.reserve(prefix.size() + 8 + (ok ? text.size() : 6 * text.size() + 2));
    out += prefix;
    if (ok) {
        out += "\"ok\":";
        out += text;
    } else {
        out += "\"err\":";
        json::append_quoted(out, text);
    }
    out += '}';
    return out;
}

std::string error_line(const std::string& prefix, std::string_view why) { return answer_line(prefix, false, why); }

}  // namespace

// Members are built in declaration order, so app_, declared last, is handed a context and services
// that already exist, and it is destroyed before them.
Driver::Driver(std::function<void(const std::string&)> emit, config::AppContext context, std::string opener)
    : emit_(std::move(emit)),
      context_(std::move(context)),
      window_(context_.identity.product_name),
      login_(folders_, context_.identity.product_name, platform::linux_host::current_program()),
      opener_(std::move(opener)),
      app_(context_, platform::Services{dialogs_, clipboard_, window_, window_, folders_, login_, opener_}) {
    // Under the emit lock, so no answer line is cut short.
    app_.quit = [this](int code) {
        // _Exit runs no destructors, so the lock stays held to the end and no other answer can
        // start.
        std::lock_guard lock(emit_mu_);
        std::_Exit(code);
    };
}

// Pending responders hold `this`, so their tasks must end before any member goes.
Driver::~Driver() { finish(); }

void Driver::emit_line(std::string line) {
    {
        std::lock_guard lock(emit_mu_);
        emit_(line);
    }
    // Outside the lock, so other threads need not wait for the wipe.
    wipe(line);
}

void Driver::finish() { app_.workers.wait_idle(); }

void Driver::handle_line(std::string& line) {
    std::string why;
    auto parsed = json::parse(line, &why);
    wipe(line);  // the raw text may carry a password
    if (!parsed) {
        emit_line(error_line("{", "invalid JSON: " + why));
        return;
    }
    json::Value& msg = *parsed;
    if (!msg.is_object()) {
        json::wipe(msg);
        emit_line(error_line("{", "a request is a JSON object"));
        return;
    }

    std::string prefix = "{";
    // With id 7 the prefix becomes {"id":7, and the answer {"id":7,"ok":null}; without an id it
    // stays a lone brace.
    if (const json::Value* id = msg.find_last("id")) {
        prefix += "\"id\":";
        write_value(prefix, *id);
        prefix += ',';
    }

    // Directives are tested before "cmd", so a line holding both only queues the dialog's answer.
    if (json::Value* d = member(msg, "dialog")) {
        if (d->kind == json::Kind::Null) {
            dialogs_.push(std::nullopt);
        } else if (d->is_string()) {
            dialogs_.push(std::filesystem::path(d->text));
        } else {
            emit_line(error_line(prefix, "dialog takes a path or null"));
            return;
        }
        emit_line(answer_line(prefix, true, "null"));
        return;
    }
    if (const json::Value* c = member(msg, "clipboard")) {
        // true: the text; "secret": whether the history hint is offered;
        // "refuse" / "accept": later writes fail or succeed.
        if (c->is_string() && c->text == "secret") {
            emit_line(answer_line(prefix, true, clipboard_.secret_hint() ? "true" : "false"));
        } else if (c->is_string() && (c->text == "refuse" || c->text == "accept")) {
            clipboard_.set_refusing(c->text == "refuse");
            emit_line(answer_line(prefix, true, "null"));
        } else {
            // Any other value, not just true, reads the text back.
            std::string text = json::quoted(clipboard_.text());
            emit_line(answer_line(prefix, true, text));
            wipe(text);
        }
        return;
    }
    if (member(msg, "window") != nullptr) {
        auto s = window_.snapshot();
        // The writer appends the window's object after "ok":, so the outer brace is still to be
        // added.
        std::string out = prefix + "\"ok\":";
        json::Writer w(out);
        w.begin_object()
            .key("title")
            .string(s.title)
            .key("icon")
            .string(s.icon)
            .key("visible")
            .boolean(s.visible)
            .key("trayShow")
            .string(s.tray_show)
            .key("trayQuit")
            .string(s.tray_quit)
            .key("trayTooltip")
            .string(s.tray_tooltip)
            .key("trayIcon")
            .string(s.tray_icon)
            .end_object();
        emit_line(out + "}");
        return;
    }

    json::Value* cmd = member(msg, "cmd");
    if (cmd == nullptr || !cmd->is_string()) {
        json::wipe(msg);
        emit_line(error_line(prefix, "a request names its command in \"cmd\""));
        return;
    }
    // The name is copied and the arguments are moved out before msg is wiped, because cmd and args
    // point into it.
    CommandRequest request;
    request.name = cmd->text;
    if (json::Value* args = member(msg, "args")) {
        request.args = std::move(*args);
    } else {
        request.args.kind = json::Kind::Object;
    }
    json::wipe(msg);
    // The prefix is captured by value: the answer may come after handle_line has returned.
    request.responder =
        Responder([this, prefix](const Outcome& o) { emit_line(answer_line(prefix, o.ok, o.text)); });
    // On a refusal the responder is still held here, so the request gets its one answer all the
    // same.
    if (!dispatch_command(app_, std::move(request))) {
        // NOLINTNEXTLINE(bugprone-use-after-move): a refused request is left untouched
        request.responder.answer(fail(not_found_text(request.name)));
    }
}

int run_driver(int input, config::AppContext context, std::string opener) {
    Driver driver(
        [](const std::string& line) {
            if (write_all(STDOUT_FILENO, line)) write_all(STDOUT_FILENO, "\n");
        },
        std::move(context), std::move(opener));
    // Read straight from the descriptor into buffers of ours, which are
    // wiped as lines leave them: a stream's own buffer would keep the last
    // requests, passwords included, for as long as the process runs.
    std::string pending;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(input, chunk, sizeof chunk);
        // A signal only interrupts the read, so it is retried; end of input and any other error
        // both end the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reserve_wiping(pending, static_cast<std::size_t>(n));
        pending.append(chunk, static_cast<std::size_t>(n));
        wipe_bytes(chunk, static_cast<std::size_t>(n));
        std::size_t start = 0;
        // A read may hold several lines or part of one. From "{}\r\n{" the newline is at 3, size
        // drops from 3 to 2 for the carriage return, and start moves to 4, leaving "{" for the
        // next read.
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            std::size_t size = end - start;
            if (size > 0 && pending[end - 1] == '\r') --size;
            std::string line(pending, start, size);
            driver.handle_line(line);
            wipe_stack();
        }
        // Erasing shifts the unfinished tail to the front; as many bytes as were erased lie past
        // the new end and still hold old text, so they are wiped.
        if (start > 0) {
            const std::size_t before = pending.size();
            pending.erase(0, start);
            wipe_bytes(pending.data() + pending.size(), before - pending.size());
        }
    }
    // A last line without a line feed is still a request.
    if (!pending.empty()) {
        std::string line(pending);
        if (line.back() == '\r') line.pop_back();
        driver.handle_line(line);
    }
    wipe(pending);
    driver.finish();
    return 0;
}

}  // namespace orv::app::driver
