// Brings a window holding a web view up at the page's first painted frame,
// never as an empty window: a hidden page neither paints nor runs animation
// frames, so the view is first drawn in an offscreen window and moves into
// its own window once the page has painted there. The window uses it, and
// so does the bare start-up floor in bench/host.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace orv::platform::linux_host {

class FirstFrame {
public:
    // `view` is the child of `window`; both outlive this object. With `mark`,
    // the frame shown is the first one painted once the page has set that
    // attribute on its root element.
    FirstFrame(GtkWidget* window, WebKitWebView* view, const char* mark = nullptr);
    ~FirstFrame();
    FirstFrame(const FirstFrame&) = delete;
    FirstFrame& operator=(const FirstFrame&) = delete;

    // Shows, raises and focuses the window: at once when it is shown, else at
    // the page's next painted frame once the page has settled, or when the
    // time limit runs out, whichever comes first.
    void show();
    void hide();
    // The page has loaded, failed or lost its web process: a frame painted
    // from now on is the one to show.
    void page_settled();

private:
    static void on_frame(GObject* view, GAsyncResult* result, gpointer self);
    void stage();
    void await_frame();
    void unstage();
    void present();

    GtkWidget* window_;
    WebKitWebView* view_;
    GtkWidget* stage_;
    const char* mark_;
    GCancellable* waiting_ = nullptr;  // set while a frame is awaited
    guint limit_ = 0;
    bool settled_ = false;
    bool wanted_ = false;
};

}  // namespace orv::platform::linux_host
