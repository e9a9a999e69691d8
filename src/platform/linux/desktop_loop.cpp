/*
 * Starts GTK and runs its main loop; open_desktop has to succeed before run_desktop is called.
 */
#include "platform/linux/desktop_loop.hpp"

#include <gtk/gtk.h>

namespace orv::platform::linux_host {

bool open_desktop(int& argc, char**& argv, const std::string& product_name, std::string_view window_class) {
    g_set_application_name(product_name.c_str());
    // Takes the options GTK knows out of argc and argv.
    if (!gtk_init_check(&argc, &argv)) return false;
    gdk_set_program_class(std::string(window_class).c_str());
    return true;
}

// The function moves to the heap because it outlives this call. It runs once, and GLib then calls
// the last lambda to free it, also when the source is removed unrun.
void when_idle(std::function<void()> fn) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer p) -> gboolean {
            (*static_cast<std::function<void()>*>(p))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void run_desktop() { gtk_main(); }

void quit_desktop() { gtk_main_quit(); }

}  // namespace orv::platform::linux_host
