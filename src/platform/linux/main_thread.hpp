// Runs work on the GTK main thread and waits for it: GTK and WebKit are
// single-threaded, and command tasks call the platform from workers.
#pragma once

#include <glib.h>

#include <functional>
#include <future>
#include <thread>
#include <type_traits>

namespace orv::platform::linux_host {

// Recorded by the program before anything else touches GTK.
void set_main_thread();
bool on_main_thread();

template <class F>
auto run_on_main(F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (on_main_thread()) return fn();
    struct Call {
        std::function<R()> fn;
        std::promise<R> done;
    };
    auto* call = new Call{std::forward<F>(fn), {}};
    auto result = call->done.get_future();
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            auto* c = static_cast<Call*>(p);
            if constexpr (std::is_void_v<R>) {
                c->fn();
                c->done.set_value();
            } else {
                c->done.set_value(c->fn());
            }
            return G_SOURCE_REMOVE;
        },
        call, [](gpointer p) { delete static_cast<Call*>(p); });
    return result.get();
}

// Queues `fn` on the main thread without waiting, at a GLib source priority.
void post_to_main(std::function<void()> fn, int priority = G_PRIORITY_DEFAULT);

}  // namespace orv::platform::linux_host
