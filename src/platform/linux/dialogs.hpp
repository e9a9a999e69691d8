// File and folder dialogs through the desktop's portal or GTK, run on the
// main thread while the calling worker waits.
#pragma once

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace orv::platform::linux_host {

class GtkDialogs final : public Dialogs {
public:
    // Dialogs open in the user's home folder.
    GtkDialogs(GtkWindow* parent, const UserFolders& folders) : parent_(parent), folders_(folders) {}
    std::optional<std::filesystem::path> run(const DialogRequest& request) override;

private:
    GtkWindow* parent_;
    const UserFolders& folders_;
};

}  // namespace orv::platform::linux_host
