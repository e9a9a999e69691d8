/*
 * Remembers one thread's id as the main thread and hands callbacks to GLib's default main context.
 */
#include "platform/linux/main_thread.hpp"

namespace orv::platform::linux_host {

namespace {
std::thread::id main_id;
}

void set_main_thread() { main_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_id; }

void post_to_main(std::function<void()> fn, int priority) {
    // The heap copy outlives this call; GLib's destroy notify deletes it after the single run.
    auto* call = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, priority,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        call, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

}  // namespace orv::platform::linux_host
