/*
 * Carries a page call from its name and arguments to one answer. page_bridge wraps the reply in a
 * Responder, dispatch_command looks the name up and queues the task, and run_command_task runs the
 * body on a worker, turns exceptions into rejections and answers. Outcome and the argument object
 * are wiped on the way, as both may hold secrets.
 */
#include "app/bridge/command.hpp"
#include "app/error_keys.hpp"

#include "app/app.hpp"
#include "app/bridge/args.hpp"

#include <memory>

namespace orv::app {

Outcome& Outcome::operator=(const Outcome& o) {
    if (this != &o) {
        ok = o.ok;
        // Wiped first, since the assignment may free or only partly overwrite the old buffer.
        // Without the self-check this would erase the source as well.
        wipe(text);
        text = o.text;
    }
    return *this;
}

Outcome& Outcome::operator=(Outcome&& o) noexcept {
    if (this != &o) {
        ok = o.ok;
        wipe(text);
        text = std::move(o.text);
    }
    return *this;
}

Outcome::~Outcome() { wipe(text); }

Outcome ok_null() { return {true, "null"}; }
Outcome ok_bool(bool value) { return {true, value ? "true" : "false"}; }
Outcome ok_text(std::string_view value) { return {true, json::quoted(value)}; }
Outcome ok_secret(std::string& value) {
    Outcome out = ok_text(value);
    // Only now, as the quoted copy is made from `value`.
    wipe(value);
    return out;
}
Outcome ok_int(std::int64_t value) { return {true, std::to_string(value)}; }
Outcome ok_uint(std::uint64_t value) { return {true, std::to_string(value)}; }
// The text must already be JSON: unlike ok_text, this adds no quotes or escapes.
Outcome ok_json(std::string json) { return {true, std::move(json)}; }
Outcome fail(std::string_view key) { return {false, std::string(key)}; }

Responder& Responder::operator=(Responder&& o) noexcept {
    if (this != &o) {
        if (fn_) fn_(fail(errors::internal));
        fn_ = std::move(o.fn_);
        // A moved-from std::function may still hold its target, and `o` would then answer the same
        // call again.
        o.fn_ = nullptr;
    }
    return *this;
}

Responder::~Responder() {
    if (fn_) {
        try {
            fn_(fail(errors::internal));
        } catch (...) {
        }
    }
}

void Responder::answer(Outcome outcome) {
    if (!fn_) return;  // consumed by its first use
    // Emptied before the call, so neither a nested answer nor the destructor after a throw can
    // answer twice.
    auto fn = std::move(fn_);
    fn_ = nullptr;
    fn(std::move(outcome));
}

namespace {

constexpr std::size_t min_name = 8;
// add does not check these bounds, so a command with a longer name is found only once this is
// raised.
constexpr std::size_t max_name = 27;

}  // namespace

void CommandTable::add(std::string_view name, CommandBody body) {
    commands_.push_back({std::string(name), std::move(body)});
}

// The first of two equal names wins. The pointer stays valid only while nothing more is added; App
// keeps its table const.
const CommandBody* CommandTable::find(std::string_view name) const {
    if (name.size() < min_name || name.size() > max_name) return nullptr;
    for (const auto& c : commands_) {
        if (c.name.size() == name.size() && c.name == name) return &c.body;
    }
    return nullptr;
}

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

void run_command_task(App& app, const CommandBody& body, CommandRequest& request) {
    Outcome outcome;
    try {
        Args args(request.name, request.args);
        outcome = body(app, args);
    } catch (const ArgError& e) {
        outcome = {false, e.what()};
    } catch (...) {
        outcome = fail(errors::internal);
    }
    // Args, which refers to this object, is already gone with the try block.
    json::wipe(request.args);
    // Before the answer, not only after it: a client may look at the
    // process's memory as soon as it has its answer.
    wipe_stack();
    request.responder.answer(std::move(outcome));
}

bool dispatch_command(App& app, CommandRequest&& request) {
    // Looked up before the request is moved, so on false the caller still holds it and can answer.
    // The task keeps it in a shared_ptr because std::function needs a copyable callable and
    // Responder is move-only.
    const CommandBody* body = app.commands.find(request.name);
    if (body == nullptr) return false;
    // The table outlives every task: the pool is joined before it goes.
    app.workers.submit([&app, body, req = std::make_shared<CommandRequest>(std::move(request))] {
        run_command_task(app, *body, *req);
        wipe_stack();
    });
    return true;
}

platform::Bridge page_bridge(App& app) {
    return [&app](const std::string& name, json::Value args, platform::BridgeReply reply) {
        CommandRequest request;
        request.name = name;
        request.args = std::move(args);
        request.responder =
            Responder([reply = std::move(reply)](Outcome outcome) { reply(outcome.ok, std::move(outcome.text)); });
        if (!dispatch_command(app, std::move(request))) {
            // NOLINTNEXTLINE(bugprone-use-after-move): a refused request is left untouched
            json::wipe(request.args);
            request.responder.answer(fail(not_found_text(name)));
        }
    };
}

}  // namespace orv::app
