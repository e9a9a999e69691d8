// The engine's floor for the program's start-up: one undecorated GTK window
// of the program's size holding one web view with the page's engine
// settings, showing a page of the page's byte size from a custom scheme, and
// nothing else. Like the program's, the window comes up at the page's first
// painted frame. startup.py measures it beside the program.
//
//   orvane-floor WIDTH HEIGHT PAGE_BYTES
//   orvane-floor WIDTH HEIGHT --page [SCREEN]
//
// With --page it shows the program's own page instead: the same embedded
// bytes under the same policy, with the bridge scripts but nothing answering
// them, which tells what the page itself costs the engine. Without a message
// handler the bridge defines no window.orvane, so the page's start handler
// stops at its first line: loaded, styled and laid out, never wired or routed.
// SCREEN (an element id) is then unhidden once the document is parsed: the
// engine's cost of showing that first screen, still with none of the page's
// own code run.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/app_context.hpp"
#include "config/page_assets.hpp"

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

void respond(WebKitURISchemeRequest* request, std::string body, const std::string& type, const char* policy) {
    const gsize size = body.size();
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    if (policy != nullptr) soup_message_headers_append(headers, "Content-Security-Policy", policy);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void serve_floor(WebKitURISchemeRequest* request, gpointer data) {
    respond(request, *static_cast<const std::string*>(data), "text/html; charset=utf-8",
            "default-src 'self'; style-src 'unsafe-inline'");
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
    const auto* ctx = static_cast<const orv::config::AppContext*>(data);
    auto asset = orv::config::serve_asset(*ctx->assets, webkit_uri_scheme_request_get_path(request));
    if (!asset) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    std::string type = asset->mime_type;
    if (type.starts_with("text/")) type += "; charset=utf-8";
    const std::string policy = asset->is_html ? ctx->page_policy(asset->path) : std::string();
    respond(request, std::move(asset->bytes), type, asset->is_html ? policy.c_str() : nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const int width = argc > 1 ? std::atoi(argv[1]) : 900;
    const int height = argc > 2 ? std::atoi(argv[2]) : 640;
    const bool our_page = argc > 3 && std::strcmp(argv[3], "--page") == 0;
    const auto bytes = static_cast<std::size_t>(argc > 3 && !our_page ? std::atol(argv[3]) : 48847);
    gdk_set_program_class("Orvane-floor");
    static const std::string page = our_page ? std::string() : floor_page(bytes);
    static const orv::config::AppContext ctx =
        our_page ? orv::config::build_app_context(orv::config::embedded_page()) : orv::config::AppContext{};

    gchar* base = g_build_filename(g_get_user_data_dir(), "orvane-floor", "webview", nullptr);
    gchar* cache = g_build_filename(base, "cache", nullptr);
    WebKitWebContext* context = orv::platform::linux_host::new_page_context(base, cache);
    g_free(cache);
    g_free(base);
    if (our_page)
        webkit_web_context_register_uri_scheme(context, scheme, serve_page,
                                               const_cast<orv::config::AppContext*>(&ctx), nullptr);
    else
        webkit_web_context_register_uri_scheme(context, scheme, serve_floor, const_cast<std::string*>(&page),
                                               nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);

    WebKitSettings* settings = orv::platform::linux_host::new_page_settings(false);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const char* screen = our_page && argc > 4 ? argv[4] : nullptr;
    if (screen != nullptr) {
        for (const char* c = screen; *c != '\0'; ++c)
            if (!g_ascii_isalnum(*c) && *c != '-') return 2;  // an id, nothing to run
    }
    const auto add_script = [content](const std::string& source, WebKitUserScriptInjectionTime when) {
        WebKitUserScript* s =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, s);
        webkit_user_script_unref(s);
    };
    for (auto script : ctx.bridge_scripts)
        add_script(std::string(script), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
    if (screen != nullptr)
        add_script(std::string("document.getElementById('") + screen + "').hidden = false;",
                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);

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
