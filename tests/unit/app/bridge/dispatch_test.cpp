/*
 * Sends named requests through the command table and checks what reaches the responder. A
 * request's name is looked up first; on a match its handler runs as a task on the app's workers,
 * reads its arguments through `Args`, and returns an `Outcome` that is passed to the responder.
 * The tests share one rule: a dispatched request is answered exactly once, whether the handler
 * returns, rejects its arguments or throws. They also check that the argument tree is emptied
 * after use and that waiting handlers do not hold up others.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

#include "app/app.hpp"
#include "app/bridge/args.hpp"
#include "platform/headless/headless.hpp"
#include "platform/linux/autostart.hpp"
#include "platform/linux/package_opener.hpp"
#include "platform/linux/user_folders.hpp"

namespace orv::app {
namespace {

struct Fixture {
    explicit Fixture(CommandTable table)
        : ctx(config::build_app_context()),
          window("Tavlin"),
          login(folders, ctx.identity.product_name, std::nullopt),
          app(ctx, platform::Services{dialogs, clipboard, window, window, folders, login, opener},
              std::move(table)) {}

    // Dispatches and waits for the one answer; nullopt when not dispatched.
    std::optional<Outcome> call(std::string name, std::string args_json = "{}") {
        // The callback shares ownership of the promise and counter, so they live as long as the
        // responder needs them.
        auto promise = std::make_shared<std::promise<Outcome>>();
        auto answers = std::make_shared<std::atomic<int>>(0);
        CommandRequest req;
        req.name = std::move(name);
        // `args_json` must be valid JSON, since the parse result is dereferenced directly.
        req.args = *json::parse(args_json);
        req.responder = Responder([promise, answers](Outcome o) {
            // Setting a promise twice would throw, so a second answer is just counted.
            if (answers->fetch_add(1) == 0) promise->set_value(std::move(o));
        });
        auto future = promise->get_future();
        if (!dispatch_command(app, std::move(req))) return std::nullopt;
        auto out = future.get();
        // Waiting for the workers before reading the counter gives a late second answer time to
        // show up.
        app.workers.wait_idle();
        EXPECT_EQ(answers->load(), 1);
        return out;
    }

    // Members are built in this order: `login` needs `ctx` and `folders`, and `app` comes last so
    // that the services exist before it and outlast it.
    config::AppContext ctx;
    platform::headless::QueuedDialogs dialogs;
    platform::headless::MemoryClipboard clipboard;
    platform::headless::MemoryWindow window;
    platform::linux_host::XdgFolders folders;
    platform::linux_host::DesktopAutostart login;
    platform::linux_host::SpawnOpener opener;
    App app;
};

CommandTable sample_table() {
    CommandTable t;
    t.add("lock_vault", [](App&, Args&) { return ok_null(); });
    t.add("unlock_vault", [](App&, Args& a) {
        auto pw = a.secret("masterPassword");
        return ok_text(pw.view());
    });
    // The return type is spelled out because a body that just throws would be deduced as void.
    t.add("throws_inside", [](App&, Args&) -> Outcome { throw std::runtime_error("boom"); });
    return t;
}

TEST(Dispatch, NamesMatchExactlyOrAreNotFound) {
    Fixture f(sample_table());
    for (const char* name :
         {"LOCK_VAULT", "lock_vault ", "lock", "lock_vaul", "", "lock_vault_and_more_than_27_bytes"}) {
        EXPECT_FALSE(f.call(name).has_value()) << name;
    }
    auto out = f.call("lock_vault", R"({"unrelated": [1, {"x": null}]})");
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->ok);
    EXPECT_EQ(out->text, "null");
    EXPECT_EQ(not_found_text("lock"), "Command lock not found");
}

TEST(Dispatch, ArgumentFailureAnswersTheArgumentText) {
    Fixture f(sample_table());
    auto out = f.call("unlock_vault");
    ASSERT_TRUE(out.has_value());
    EXPECT_FALSE(out->ok);
    EXPECT_EQ(out->text,
              "invalid args `masterPassword` for command `unlock_vault`: "
              "command unlock_vault missing required key masterPassword");
    // The `\n` is decoded to a line break on the way in and escaped again in the answer, which is
    // a quoted JSON string.
    out = f.call("unlock_vault", R"({"masterPassword": "pässword\n"})");
    EXPECT_TRUE(out->ok);
    EXPECT_EQ(out->text, "\"pässword\\n\"");
}

// The exception's own text, `boom`, must not reach the page; a fixed code replaces it.
TEST(Dispatch, AThrowingOperationStillAnswersOnce) {
    Fixture f(sample_table());
    auto out = f.call("throws_inside");
    ASSERT_TRUE(out.has_value());
    EXPECT_FALSE(out->ok);
    EXPECT_EQ(out->text, "e.internal");
}

TEST(Dispatch, ArgumentTreeIsWipedOnceRead) {
    CommandTable t;
    t.add("unlock_vault", [](App&, Args& a) {
        auto pw = a.secret("masterPassword");
        return ok_null();
    });
    Fixture f(std::move(t));
    CommandRequest req;
    req.name = "unlock_vault";
    req.args = *json::parse(R"({"masterPassword": "hunter2", "other": ["deep secret"]})");
    std::promise<void> done;
    req.responder = Responder([&done](Outcome) { done.set_value(); });
    const auto* body = f.app.commands.find("unlock_vault");
    ASSERT_NE(body, nullptr);
    // The task is run directly on a request the test keeps, so its argument tree can be examined
    // afterwards.
    run_command_task(f.app, *body, req);
    done.get_future().get();
    // Wiping keeps the two member slots but empties their keys and texts, including the nested
    // string under `other` that the handler did not read.
    ASSERT_EQ(req.args.members.size(), 2u);
    for (const auto& m : req.args.members) EXPECT_TRUE(m.first.empty());
    EXPECT_TRUE(req.args.members[0].second.text.empty());
    EXPECT_TRUE(req.args.members[1].second.items[0].text.empty());
}

// A responder destroyed unanswered sends the internal error itself. Once answered, it ignores
// further answers.
TEST(Dispatch, DroppedResponderAnswersInternal) {
    std::optional<Outcome> got;
    {
        Responder r([&got](Outcome o) { got = std::move(o); });
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->text, "e.internal");

    int calls = 0;
    Responder r([&calls](Outcome) { ++calls; });
    r.answer(ok_null());
    r.answer(ok_null());
    EXPECT_EQ(calls, 1);
}

TEST(Dispatch, ABlockedTaskDoesNotStarveOthers) {
    CommandTable t;
    auto gate = std::make_shared<std::promise<void>>();
    // A shared future lets all the blocked handlers wait on one gate.
    auto opened = gate->get_future().share();
    t.add("blocks_until", [opened](App&, Args&) {
        opened.wait();
        return ok_null();
    });
    t.add("lock_vault", [](App&, Args&) { return ok_null(); });
    Fixture f(std::move(t));

    // More blocked tasks than cores: the quick one must still get through.
    std::vector<std::future<Outcome>> blocked;
    for (int i = 0; i < 32; ++i) {
        auto p = std::make_shared<std::promise<Outcome>>();
        blocked.push_back(p->get_future());
        CommandRequest req;
        req.name = "blocks_until";
        req.args.kind = json::Kind::Object;
        req.responder = Responder([p](Outcome o) { p->set_value(std::move(o)); });
        ASSERT_TRUE(dispatch_command(f.app, std::move(req)));
    }
    auto quick = std::make_shared<std::promise<Outcome>>();
    auto quick_f = quick->get_future();
    CommandRequest req;
    req.name = "lock_vault";
    req.args.kind = json::Kind::Object;
    req.responder = Responder([quick](Outcome o) { quick->set_value(std::move(o)); });
    ASSERT_TRUE(dispatch_command(f.app, std::move(req)));
    // This must not abort the test: the gate below still has to open, or the 32 waiting tasks
    // would not finish.
    EXPECT_EQ(quick_f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    gate->set_value();
    for (auto& b : blocked) EXPECT_TRUE(b.get().ok);
}

}  // namespace
}  // namespace orv::app
