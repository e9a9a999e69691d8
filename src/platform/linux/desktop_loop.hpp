// The program's life on the GTK main loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orv::platform::linux_host {

// Names the program to the desktop (the window class stands for the
// Windows application identity) and opens the display; false without one.
bool open_desktop(int& argc, char**& argv, const std::string& product_name, std::string_view window_class);
// Runs `fn` once the loop is idle.
void when_idle(std::function<void()> fn);
// Runs the loop until quit_desktop.
void run_desktop();
void quit_desktop();

}  // namespace orv::platform::linux_host
