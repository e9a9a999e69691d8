/*
 * Shows a native file chooser on the main thread and blocks the caller until the user answers.
 * GtkDialogs::run posts the building of the dialog and waits on a future; on_response fulfils the
 * promise and releases the dialog. It must be called from a worker: the response arrives through
 * the main loop, so waiting on the main thread would never end.
 */
#include "platform/linux/dialogs.hpp"

#include <future>
#include <memory>

#include "platform/linux/main_thread.hpp"

namespace orv::platform::linux_host {

namespace {

// Shared by the waiting worker and the main thread; on_response deletes it, so it must be handed
// to exactly one dialog.
struct Pending {
    GtkFileChooserNative* dialog = nullptr;
    std::promise<std::optional<std::filesystem::path>> answer;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    std::optional<std::filesystem::path> path;
    if (response == GTK_RESPONSE_ACCEPT) {
        // GTK returns null for a choice with no local path, which then ends as nullopt like a
        // cancelled dialog. The name is ours to free.
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            path = std::filesystem::path(name);
            g_free(name);
        }
    }
    pending->answer.set_value(std::move(path));
    g_object_unref(pending->dialog);
    delete pending;
}

}  // namespace

std::optional<std::filesystem::path> GtkDialogs::run(const DialogRequest& request) {
    auto* pending = new Pending;
    // Taken before posting: from then on the main thread may answer and delete pending at any
    // moment. The future keeps the result alive without it.
    auto answer = pending->answer.get_future();
    // Without a folder GTK starts in the working folder, an arbitrary place
    // for a program started from a menu or at login.
    const auto home = folders_.home();
    post_to_main([this, request, pending, home] {
        GtkFileChooserAction action = request.kind == DialogKind::SaveFile ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : request.kind == DialogKind::PickFolder
                                          ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
        pending->dialog = gtk_file_chooser_native_new(request.title.c_str(), parent_, action, nullptr, nullptr);
        auto* chooser = GTK_FILE_CHOOSER(pending->dialog);
        if (home) gtk_file_chooser_set_current_folder(chooser, home->c_str());
        if (request.kind == DialogKind::SaveFile) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            if (!request.suggested_name.empty())
                gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
        }
        for (const auto& f : request.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            // Extensions come without the dot: "txt" becomes "*.txt".
            for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
            // The chooser takes over the new filter's floating reference, so there is nothing to
            // release here.
            gtk_file_chooser_add_filter(chooser, filter);
        }
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog), TRUE);
        // Connected before the dialog shows, so no response can be missed and leave the worker
        // waiting.
        g_signal_connect(pending->dialog, "response", G_CALLBACK(on_response), pending);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->dialog));
    });
    return answer.get();
}

}  // namespace orv::platform::linux_host
