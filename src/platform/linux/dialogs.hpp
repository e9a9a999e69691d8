// File and folder dialogs through the desktop's portal or GTK, run on the
// main thread while the calling worker waits.
#pragma once

#include <gtk/gtk.h>

#include "platform/platform.hpp"

namespace orv::platform::linux_host {

class GtkDialogs final : public Dialogs {
public:
    explicit GtkDialogs(GtkWindow* parent) : parent_(parent) {}
    std::optional<std::filesystem::path> run(const DialogRequest& request) override;

private:
    GtkWindow* parent_;
};

}  // namespace orv::platform::linux_host
