// The window "main": a frameless GTK window holding the web view that shows
// the embedded page, with the command bridge and the drag handling.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "config/app_context.hpp"
#include "platform/platform.hpp"

namespace orv::platform::linux_host {

inline constexpr const char* page_scheme = "orvane";
inline constexpr const char* page_origin = "orvane://localhost";

struct HostOptions {
    std::optional<std::filesystem::path> data_dir;  // website data (local storage) lives below it
    bool automation = false;                        // accept WebKitWebDriver's session
};

class FirstFrame;

class HostWindow final : public Window {
public:
    // Creates the window hidden; load() starts the web view on the start page.
    HostWindow(const config::AppContext& ctx, const config::WindowSpec& window_spec, const HostOptions& options);
    ~HostWindow() override;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // The page's calls reach `bridge` from here on.
    void attach(Bridge bridge) { bridge_ = std::move(bridge); }
    void load();
    GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }

    bool set_title(const std::string& title) override;
    bool set_icon(const std::string& icon) override;
    // Shows the window at the page's first frame painted after it has
    // loaded (at once if it is shown), never as an empty window.
    void show() override;
    void hide() override;

private:
    static void serve(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);
    void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    static void on_automation(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    void page_settled();

    bool page_is_ours() const;
    std::optional<GdkWindowEdge> edge_at(double x, double y) const;
    void host_operation(const std::string& op);

    const config::AppContext& ctx_;
    std::string label_;
    Bridge bridge_;
    GtkWidget* window_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::string start_uri_;
    std::unique_ptr<FirstFrame> first_frame_;
    // The last left press on the page, for starting a window move.
    guint press_button_ = 0;
    gint press_x_ = 0;
    gint press_y_ = 0;
    guint32 press_time_ = 0;
    // The resize edge whose cursor shows, if any.
    std::optional<GdkWindowEdge> cursor_edge_;
    // The icon the window shows, by name; empty until one is set.
    std::string icon_;
    // Makes and drops this process's first script engine (see the constructor);
    // joined when the window goes.
    std::jthread warm_engine_;
};

}  // namespace orv::platform::linux_host
