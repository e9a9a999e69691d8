// The engine's floor for the program's start-up: one undecorated GTK window
// of the program's size holding one web view with the page's engine
// settings, showing a page of the page's byte size from a custom scheme, and
// nothing else. Like the program's, the window comes up at the page's first
// painted frame. startup.py measures it beside the program.
//
//   orvane-floor WIDTH HEIGHT PAGE_BYTES
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "platform/linux/first_frame.hpp"
#include "platform/linux/web_settings.hpp"

namespace {

constexpr const char* scheme = "floor";

// A title bar and a line of text on the page's colours, padded to `bytes`.
std::string floor_page(std::size_t bytes) {
    std::string page =
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>floor</title><style>"
        "body{margin:0;background:#141414;color:#e9e9e9;font:14px sans-serif}"
        "header{height:38px;background:#171717;border-bottom:1px solid #202020}p{margin:24px}"
        "</style></head><body><header></header><p>The engine's floor.</p><!--";
    const std::string tail = "--></body></html>\n";
    if (page.size() + tail.size() < bytes) page.append(bytes - page.size() - tail.size(), ' ');
    return page + tail;
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto* page = static_cast<const std::string*>(data);
    GInputStream* stream =
        g_memory_input_stream_new_from_data(page->data(), static_cast<gssize>(page->size()), nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(page->size()));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_content_type(response, "text/html; charset=utf-8");
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "text/html; charset=utf-8");
    soup_message_headers_append(headers, "Content-Security-Policy",
                                "default-src 'self'; style-src 'unsafe-inline'");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const int width = argc > 1 ? std::atoi(argv[1]) : 900;
    const int height = argc > 2 ? std::atoi(argv[2]) : 640;
    const auto bytes = static_cast<std::size_t>(argc > 3 ? std::atol(argv[3]) : 48847);
    gdk_set_program_class("Orvane-floor");
    static const std::string page = floor_page(bytes);

    gchar* base = g_build_filename(g_get_user_data_dir(), "orvane-floor", "webview", nullptr);
    gchar* cache = g_build_filename(base, "cache", nullptr);
    WebKitWebContext* context = orv::platform::linux_host::new_page_context(base, cache);
    g_free(cache);
    g_free(base);
    webkit_web_context_register_uri_scheme(context, scheme, serve, const_cast<std::string*>(&page), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);

    WebKitSettings* settings = orv::platform::linux_host::new_page_settings(false);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    g_object_unref(settings);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    // Kept for the whole run: the window is gone by the time gtk_main returns.
    auto* first_frame = new orv::platform::linux_host::FirstFrame(window, WEBKIT_WEB_VIEW(view));
    g_signal_connect_swapped(view, "load-changed",
                             G_CALLBACK(+[](orv::platform::linux_host::FirstFrame* ff, WebKitLoadEvent event) {
                                 if (event == WEBKIT_LOAD_FINISHED) ff->page_settled();
                             }),
                             first_frame);
    first_frame->show();
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/index.html");
    gtk_main();
    return 0;
}
