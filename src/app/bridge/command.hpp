// The command bridge: one request per call of the page, a table of named
// commands, and the task that serves each call and answers it exactly once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/secret.hpp"
#include "platform/platform.hpp"

namespace orv::app {

struct App;
class Args;

// What a command answers: the result's JSON text, or a rejection (an error
// key such as "e.locked", or the bridge's argument text).
// The text is wiped when the outcome goes: answers may carry secrets.
struct Outcome {
    Outcome() = default;
    Outcome(bool is_ok, std::string answer) : ok(is_ok), text(std::move(answer)) {}
    Outcome(const Outcome&) = default;
    Outcome(Outcome&&) noexcept = default;
    Outcome& operator=(const Outcome& o);
    Outcome& operator=(Outcome&& o) noexcept;
    ~Outcome();

    bool ok = false;
    std::string text;
};

Outcome ok_null();
Outcome ok_bool(bool value);
Outcome ok_text(std::string_view value);
// ok_text of a secret (a password, a recovery code), wiping `value`.
Outcome ok_secret(std::string& value);
Outcome ok_int(std::int64_t value);
Outcome ok_uint(std::uint64_t value);
Outcome ok_json(std::string json);
Outcome fail(std::string_view key);

// Answers the page once. A responder dropped unanswered answers "e.internal",
// so no path can leave a call of the page pending.
class Responder {
public:
    using Fn = std::function<void(Outcome)>;
    Responder() = default;
    explicit Responder(Fn fn) : fn_(std::move(fn)) {}
    Responder(Responder&& o) noexcept : fn_(std::move(o.fn_)) { o.fn_ = nullptr; }
    Responder& operator=(Responder&& o) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void answer(Outcome outcome);

private:
    Fn fn_;
};

struct CommandRequest {
    std::string name;
    json::Value args;  // the page's argument object (wiped once read)
    Responder responder;
};

// A command body: reads its parameters through `args` (which throws
// ArgError for the first one it cannot take) and runs its operation.
using CommandBody = std::function<Outcome(App&, Args&)>;

class CommandTable {
public:
    // Names are lower-case ASCII words joined by underscores, 8 to 27 bytes.
    void add(std::string_view name, CommandBody body);
    const CommandBody* find(std::string_view name) const;
    std::size_t size() const { return commands_.size(); }

private:
    struct Command {
        std::string name;
        CommandBody body;
    };
    std::vector<Command> commands_;
};

// Every command of the program.
CommandTable build_command_table();

// The shell's texts for a name outside the table.
std::string not_found_text(std::string_view name);

// Starts the command's task on the app's workers and returns true, or
// returns false (request dropped, unanswered) when the name is not in the table.
bool dispatch_command(App& app, CommandRequest&& request);

// The page's calls into `app`: each is dispatched, or answered with the
// shell's texts for an unknown name.
platform::Bridge page_bridge(App& app);

// Runs one task to its answer on the calling thread (the workers call this).
void run_command_task(App& app, const CommandBody& body, CommandRequest& request);

}  // namespace orv::app
