#include "platform/linux/host_window.hpp"

#include <JavaScriptCore/JavaScript.h>
#include <pthread.h>

#include <cstring>
#include <memory>
#include <system_error>

#include "common/atomic_file.hpp"
#include "common/json.hpp"
#include "common/secret.hpp"
#include "config/permissions.hpp"
#include "platform/linux/first_frame.hpp"
#include "platform/linux/icons.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/resize_edges.hpp"
#include "platform/linux/web_settings.hpp"

namespace orv::platform::linux_host {

namespace {

bool is_own_uri(const char* uri) {
    if (uri == nullptr) return false;
    const std::size_t n = std::strlen(page_origin);
    return std::strncmp(uri, page_origin, n) == 0 && (uri[n] == '/' || uri[n] == '\0');
}

// One page call waiting for its answer; the reply must be given on the main thread.
struct PendingReply {
    explicit PendingReply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    WebKitScriptMessageReply* reply;
    ~PendingReply() { webkit_script_message_reply_unref(reply); }
};

// Every answer, a failure or not, goes back as the reply's message text: a
// script value would be built in this process's script engine and converted
// again for the page, which takes a list of entries about twice as long.
// The mark goes in front of the text where it lies: the list's answer leaves
// room for it, and a copy of megabytes into fresh pages costs milliseconds.
void send_reply(PendingReply& pending, bool ok, std::string text) {
    reserve_wiping(text, 1);
    text.insert(text.begin(), ok ? 'o' : 'e');
    webkit_script_message_reply_return_error_message(pending.reply, text.c_str());
    wipe(text);  // the engine has its own copy now; ours may be a secret
}

// The page's own background (its stylesheet's base colour): the view draws it
// in the moment between the window showing and the page's first frame.
constexpr GdkRGBA page_background{0x14 / 255.0, 0x14 / 255.0, 0x14 / 255.0, 1.0};

// The page sets it on its root once its first screen is up (the page's
// main.js): the window never shows the page before that screen.
constexpr const char* first_screen_mark = "data-first-screen";

// Icon sizes handed to the window system, scaled from the 512-pixel drawing.
constexpr int icon_sizes[] = {16, 32, 48, 64, 128, 256};

}  // namespace

HostWindow::HostWindow(const config::AppContext& ctx, const config::WindowSpec& window_spec,
                       const HostOptions& options)
    : ctx_(ctx), label_(window_spec.label) {
    if (options.data_dir && make_private_dirs(*options.data_dir / "webview")) {
        const auto base = (*options.data_dir / "webview").string();
        const auto cache = (*options.data_dir / "webview" / "cache").string();
        context_ = new_page_context(base.c_str(), cache.c_str());
    } else {
        context_ = new_page_context(nullptr, nullptr);
    }
    // The page's first message becomes a script value in this process, and
    // its first script engine costs the main thread some 15 ms just as the
    // page starts asking; once one has been made, the next takes 2 ms. Made
    // and dropped here on a thread, with the engine set up by the context,
    // while the web process starts.
    try {
        warm_engine_ = std::jthread([] {
            pthread_setname_np(pthread_self(), "orv-warm-js");
            JSGlobalContextRelease(JSGlobalContextCreate(nullptr));
        });
    } catch (const std::system_error&) {
        // No thread: the first message pays for the engine, as it always could.
    }
    webkit_web_context_register_uri_scheme(context_, page_scheme, &HostWindow::serve, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
    if (options.automation) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(&HostWindow::on_automation), this);
    }

    content_ = webkit_user_content_manager_new();
    for (auto script : ctx.bridge_scripts) {
        std::string source(script);
        WebKitUserScript* s =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content_, s);
        webkit_user_script_unref(s);
    }
    g_signal_connect(content_, "script-message-with-reply-received::orvane", G_CALLBACK(&HostWindow::on_message),
                     this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, "orvane", nullptr);

    WebKitSettings* settings = new_page_settings(window_spec.devtools);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                         content_, "settings", settings, "is-controlled-by-automation",
                                         options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    webkit_web_view_set_background_color(view_, &page_background);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&HostWindow::on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&HostWindow::on_load_changed), this);
    g_signal_connect_swapped(view_, "load-failed", G_CALLBACK(+[](HostWindow* host) -> gboolean {
                                 host->page_settled();
                                 return FALSE;
                             }),
                             this);
    g_signal_connect_swapped(view_, "web-process-terminated",
                             G_CALLBACK(+[](HostWindow* host) { host->page_settled(); }), this);
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                         return nullptr;  // the page opens no other window
                     }),
                     nullptr);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&HostWindow::on_press), this);
    g_signal_connect(view_, "motion-notify-event", G_CALLBACK(&HostWindow::on_motion), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), window_spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(window_spec.width),
                                static_cast<int>(window_spec.height));
    if (window_spec.min_width && window_spec.min_height) {
        GdkGeometry hints{};
        hints.min_width = static_cast<int>(*window_spec.min_width);
        hints.min_height = static_cast<int>(*window_spec.min_height);
        gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_decorated(GTK_WINDOW(window_), window_spec.decorations);
    gtk_window_set_resizable(GTK_WINDOW(window_), window_spec.resizable);
    if (window_spec.centered) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    if (GdkPixbuf* icon = ctx.default_window_icon ? image_pixbuf(*ctx.default_window_icon) : nullptr) {
        gtk_window_set_icon(GTK_WINDOW(window_), icon);
        g_object_unref(icon);
    }
    // Closing only hides: the program lives on in the tray.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         static_cast<HostWindow*>(self)->first_frame_->hide();
                         return TRUE;
                     }),
                     this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    // The window exists from the start, hidden, so its identity can be set before it shows.
    gtk_widget_realize(window_);
    // The X server fills the window with the page's colour the moment it maps,
    // before GTK or the web view has drawn anything.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(window_), &page_background);
    if (GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(view_)); own && own != gtk_widget_get_window(window_))
        gdk_window_set_background_rgba(own, &page_background);
    G_GNUC_END_IGNORE_DEPRECATIONS
    start_uri_ = std::string(page_origin) + "/" + window_spec.start_page;
    first_frame_ = std::make_unique<FirstFrame>(window_, view_, first_screen_mark);
}

HostWindow::~HostWindow() {
    first_frame_.reset();
    if (window_) gtk_widget_destroy(window_);
    if (content_) g_object_unref(content_);
    if (context_) g_object_unref(context_);
}

void HostWindow::load() { webkit_web_view_load_uri(view_, start_uri_.c_str()); }

bool HostWindow::set_title(const std::string& title) {
    return run_on_main([&] {
        gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
        return true;
    });
}

bool HostWindow::set_icon(const std::string& icon) {
    // Each refresh of the workspace sends the level's icon again: the same one is not decoded anew.
    if (run_on_main([&] { return icon == icon_; })) return true;
    // Decoded and scaled on the caller's thread: the main thread is busy
    // serving the page and its first frames when the first icon comes.
    GdkPixbuf* full = icon_pixbuf(icon);
    if (full == nullptr) return false;
    GList* list = nullptr;
    for (int size : icon_sizes) {
        if (GdkPixbuf* scaled = gdk_pixbuf_scale_simple(full, size, size, GDK_INTERP_BILINEAR))
            list = g_list_append(list, scaled);
    }
    g_object_unref(full);
    if (list == nullptr) return false;
    run_on_main([&] {
        gtk_window_set_icon_list(GTK_WINDOW(window_), list);
        icon_ = icon;
    });
    g_list_free_full(list, g_object_unref);
    return true;
}

void HostWindow::show() {
    run_on_main([&] { first_frame_->show(); });
}

void HostWindow::hide() {
    run_on_main([&] { first_frame_->hide(); });
}

void HostWindow::page_settled() { first_frame_->page_settled(); }

void HostWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<HostWindow*>(self)->page_settled();
}

bool HostWindow::page_is_ours() const { return is_own_uri(webkit_web_view_get_uri(view_)); }

void HostWindow::serve(WebKitURISchemeRequest* request, gpointer self) {
    auto* host = static_cast<HostWindow*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<config::ServedAsset> asset;
    if (webkit_uri_scheme_request_get_web_view(request) == host->view_ && is_own_uri(uri) && host->ctx_.assets)
        asset = config::serve_asset(*host->ctx_.assets, webkit_uri_scheme_request_get_path(request));
    if (!asset) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const gsize size = asset->bytes.size();
    auto* owned = new std::string(std::move(asset->bytes));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    std::string type = asset->mime_type;
    if (type.starts_with("text/")) type += "; charset=utf-8";
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    if (asset->is_html) {
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    host->ctx_.page_policy(asset->path).c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

gboolean HostWindow::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer self) {
    static_cast<HostWindow*>(self)->handle_message(value, reply);
    wipe_stack();  // the parse of a request that may carry a password ran below
    return TRUE;
}

void HostWindow::handle_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    auto pending = std::make_shared<PendingReply>(reply);
    const bool local = page_is_ours();
    std::optional<json::Value> message;
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        message = json::parse(text);
        std::memset(text, 0, std::strlen(text));  // may carry a password
        g_free(text);
    }
    const bool well_formed = message && message->is_array() && message->items.size() >= 2 &&
                             message->items[0].is_string() && message->items[1].is_string();
    if (!well_formed) {
        if (message) json::wipe(*message);
        send_reply(*pending, false, "invalid bridge message");
        return;
    }
    const std::string kind = message->items[0].text;
    std::string name = message->items[1].text;
    const auto& perms = ctx_.permissions;
    if (kind == "host") {
        if (!config::operation_allowed(perms, name, label_, local)) {
            send_reply(*pending, false, config::refusal_text(name));
        } else {
            host_operation(name);
            send_reply(*pending, true, "null");
        }
        json::wipe(*message);
        return;
    }
    if (kind != "invoke" || !bridge_ || !config::command_allowed(perms, label_, local)) {
        json::wipe(*message);
        send_reply(*pending, false, config::refusal_text(name));
        return;
    }
    json::Value args;
    if (message->items.size() >= 3) args = std::move(message->items[2]);
    json::wipe(*message);
    // The answer goes ahead of the engine's own queued work: the page waits on it.
    bridge_(std::move(name), std::move(args), [pending](bool ok, std::string text) {
        post_to_main(
            [pending, ok, text = std::move(text)]() mutable {
                send_reply(*pending, ok, std::move(text));
                wipe_stack();
            },
            G_PRIORITY_HIGH);
    });
}

void HostWindow::host_operation(const std::string& op) {
    GtkWindow* w = GTK_WINDOW(window_);
    if (op == "window.minimize") {
        gtk_window_iconify(w);
    } else if (op == "window.toggle_maximize" || op == "window.internal_toggle_maximize") {
        if (gtk_window_is_maximized(w))
            gtk_window_unmaximize(w);
        else
            gtk_window_maximize(w);
    } else if (op == "window.close") {
        first_frame_->hide();  // also calls off a show still waiting for its frame
    } else if (op == "window.start_dragging" && press_button_ != 0) {
        gtk_window_begin_move_drag(w, static_cast<gint>(press_button_), press_x_, press_y_, press_time_);
    }
}

gboolean HostWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitURIRequest* req =
            webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(nav));
        if (!is_own_uri(webkit_uri_request_get_uri(req))) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

std::optional<GdkWindowEdge> HostWindow::edge_at(double x, double y) const {
    GtkWindow* w = GTK_WINDOW(window_);
    if (!gtk_window_get_resizable(w) || gtk_window_is_maximized(w)) return std::nullopt;
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
    return resize_edge(x, y, a.width, a.height);
}

gboolean HostWindow::on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
    auto* host = static_cast<HostWindow*>(self);
    const auto edge = host->edge_at(event->x, event->y);
    if (edge == host->cursor_edge_) return edge ? TRUE : FALSE;
    host->cursor_edge_ = edge;
    GdkWindow* win = gtk_widget_get_window(widget);
    GdkCursor* cursor =
        edge ? gdk_cursor_new_from_name(gdk_window_get_display(win), resize_cursor_name(*edge)) : nullptr;
    gdk_window_set_cursor(win, cursor);
    if (cursor) g_object_unref(cursor);
    // Over the band the page sees no motion, so it does not put its own cursor back.
    return edge ? TRUE : FALSE;
}

gboolean HostWindow::on_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* host = static_cast<HostWindow*>(self);
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
        if (const auto edge = host->edge_at(event->x, event->y)) {
            gtk_window_begin_resize_drag(GTK_WINDOW(host->window_), *edge, static_cast<gint>(event->button),
                                         static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                         event->time);
            return TRUE;
        }
        host->press_button_ = event->button;
        host->press_x_ = static_cast<gint>(event->x_root);
        host->press_y_ = static_cast<gint>(event->y_root);
        host->press_time_ = event->time;
    }
    return FALSE;
}

void HostWindow::on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* host = static_cast<HostWindow*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, host->ctx_.identity.product_name.c_str());
    const auto& v = host->ctx_.package.version;
    webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                         return static_cast<HostWindow*>(p)->view_;
                     }),
                     host);
}

}  // namespace orv::platform::linux_host
