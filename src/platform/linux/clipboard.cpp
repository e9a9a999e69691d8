/*
 * Offers text to other programs through GTK, which asks for the bytes only when somebody pastes.
 * Each offer owns a heap copy of the text that must live until GTK drops it, when clear_data wipes
 * and frees it. Both public calls go through run_on_main, because GTK belongs to the main thread.
 */
#include "platform/linux/clipboard.hpp"

#include <gtk/gtk.h>

#include "common/secret.hpp"
#include "platform/linux/main_thread.hpp"

namespace orv::platform::linux_host {

namespace {

// GTK hands the number of the requested target back to get_data, which picks the answer by it.
enum : guint { text_info = 1, hint_info = 2 };

struct Offer {
    std::string text;
};

void get_data(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    auto* offer = static_cast<Offer*>(data);
    if (info == hint_info) {
        // Sent without the terminating zero.
        static const char secret[] = "secret";
        gtk_selection_data_set(selection, gdk_atom_intern_static_string(password_hint_target), 8,
                               reinterpret_cast<const guchar*>(secret), sizeof secret - 1);
    } else {
        gtk_selection_data_set_text(selection, offer->text.c_str(), static_cast<gint>(offer->text.size()));
    }
}

void clear_data(GtkClipboard*, gpointer data) {
    auto* offer = static_cast<Offer*>(data);
    wipe(offer->text);
    delete offer;
}

bool offer_text(const std::string& text, bool secret) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, text_info);
    if (secret) gtk_target_list_add(list, gdk_atom_intern_static_string(password_hint_target), 0, hint_info);
    gint n = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n);
    auto* offer = new Offer{text};
    gboolean ok =
        gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(n), get_data, clear_data, offer);
    // When the call fails GTK ignores both callbacks, so the offer has to be released here.
    if (!ok) clear_data(clipboard, offer);
    gtk_target_table_free(targets, n);
    gtk_target_list_unref(list);
    return ok;
}

}  // namespace

bool GtkClipboardService::set_text(const std::string& text, bool secret) {
    return run_on_main([&] { return offer_text(text, secret); });
}

// Offers empty text in place of the old, which also makes GTK release, and so wipe, an earlier
// offer of ours.
bool GtkClipboardService::clear() {
    return run_on_main([] { return offer_text("", false); });
}

}  // namespace orv::platform::linux_host
