// The start-up hook's steps that follow the tray: start at login on the very
// first start, the decoy identity in discreet mode, and showing the window.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orv::app {

struct App;

// Whether some argument (the program path included) is exactly "--startup".
bool has_startup_flag(const std::vector<std::string>& argv);

void finish_startup(App& app, const std::vector<std::string>& argv);

}  // namespace orv::app
