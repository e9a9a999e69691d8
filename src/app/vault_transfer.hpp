// Moving the vault file around through the desktop's dialogs: backup copy,
// restore from a copy, and a move to another folder. Failures are error keys.
#pragma once

#include <string>

#include "common/result.hpp"

namespace orv::app {

struct App;

// True when copied, false when the dialog was cancelled.
Result<bool, std::string> export_vault(App& app);
// True when the vault file was replaced (and the vault locked), false when cancelled.
Result<bool, std::string> restore_vault(App& app);
// The vault location after the command, as text.
Result<std::string, std::string> change_vault_location(App& app);

}  // namespace orv::app
