// At start: the data folder and the store files are closed to other users.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/app_context.hpp"
#include "platform/platform.hpp"

namespace orv::app {

// Takes the group and other bits off `path` when it is ours and has some,
// and says so in one line for the error output. A missing path, a link
// (whatever it points to), or another kind of file than `folder` asks for is
// left alone in silence; a path of another user is left alone with a line.
std::optional<std::string> close_to_others(const std::filesystem::path& path, bool folder);

// The data folder (0700) and the vault and authenticator files (0600) of
// `ctx`; one line per path it narrowed or could not.
std::vector<std::string> close_store_paths(const platform::UserFolders& folders, const config::AppContext& ctx);

}  // namespace orv::app
