#include "platform/linux/first_frame.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orv::platform::linux_host {

namespace {

// Two animation frames: the second runs once the first has been painted.
// With a `mark` they count from the moment the page has put it on its root:
// a page that draws its first screen after answers from the host shows it in
// its first frame.
constexpr const char* painted_script =
    "const root = document.documentElement;"
    "if (mark && !root.hasAttribute(mark)) await new Promise(done => new MutationObserver((_, seen) => {"
    "  if (root.hasAttribute(mark)) { seen.disconnect(); done(); }"
    "}).observe(root, { attributes: true, attributeFilter: [mark] }));"
    "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));";
// Its own script world, out of the page's reach.
constexpr const char* script_world = "first-frame";
// A page that never paints (a hung web process) still gets its window.
constexpr guint limit_seconds = 10;

void move_child(GtkWidget* child, GtkWidget* from, GtkWidget* to) {
    g_object_ref(child);
    gtk_container_remove(GTK_CONTAINER(from), child);
    gtk_container_add(GTK_CONTAINER(to), child);
    g_object_unref(child);
}

// The view as drawn in this process now, over the window's background, in
// this process's memory: read here, sent to the X server only when kept.
cairo_surface_t* draw_view(GdkWindow* own, GtkWidget* view) {
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, gtk_widget_get_allocated_width(view),
                                                        gtk_widget_get_allocated_height(view));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    cairo_pattern_t* before = gdk_window_get_background_pattern(own);
    G_GNUC_END_IGNORE_DEPRECATIONS
    cairo_t* cr = cairo_create(frame);
    // Under the view the old background, in case its frame has not arrived yet.
    if (before != nullptr) {
        cairo_set_source(cr, before);
        cairo_paint(cr);
    }
    gtk_widget_draw(view, cr);
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    return frame;
}

// One colour all over: the page's painted frame has not reached this process
// yet (the engine hands frames over apart from the script's answer). Every
// page shown this way draws more than its background.
bool is_flat(cairo_surface_t* frame) {
    const int width = cairo_image_surface_get_width(frame);
    const int height = cairo_image_surface_get_height(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    const unsigned char* data = cairo_image_surface_get_data(frame);
    if (data == nullptr || width <= 0 || height <= 0) return true;
    const auto pixel = [&](int x, int y) {
        std::uint32_t v = 0;
        std::memcpy(&v, data + static_cast<std::ptrdiff_t>(y) * stride + std::ptrdiff_t{x} * 4, sizeof v);
        return v & 0xffffffu;  // RGB24 leaves the top byte undefined
    };
    const std::uint32_t first = pixel(0, 0);
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4)
            if (pixel(x, y) != first) return false;
    return true;
}

// The view's frame as the window's X background: the server shows it the
// moment the window maps, before the moved view has drawn again.
void keep_frame_as_background(GtkWidget* window, GdkWindow* own, cairo_surface_t* image) {
    cairo_surface_t* frame = gdk_window_create_similar_surface(
        own, CAIRO_CONTENT_COLOR, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image));
    cairo_t* cr = cairo_create(frame);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    cairo_pattern_t* before = gdk_window_get_background_pattern(own);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (before != nullptr) cairo_pattern_reference(before);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(frame);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_pattern(own, pattern);
    G_GNUC_END_IGNORE_DEPRECATIONS
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(frame);
    // Once the window has drawn itself, the frame is stale: the old background returns.
    struct Restore {
        GdkWindow* window;
        cairo_pattern_t* before;
        gulong id = 0;
    };
    auto* restore = new Restore{own, before};
    restore->id = g_signal_connect_data(
        window, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t*, gpointer data) -> gboolean {
            auto* r = static_cast<Restore*>(data);
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            gdk_window_set_background_pattern(r->window, r->before);
            G_GNUC_END_IGNORE_DEPRECATIONS
            g_signal_handler_disconnect(w, r->id);
            return FALSE;
        }),
        restore,
        +[](gpointer data, GClosure*) {
            auto* r = static_cast<Restore*>(data);
            if (r->before != nullptr) cairo_pattern_destroy(r->before);
            delete r;
        },
        G_CONNECT_AFTER);
}

}  // namespace

FirstFrame::FirstFrame(GtkWidget* window, WebKitWebView* view, const char* mark)
    : window_(window), view_(view), stage_(gtk_offscreen_window_new()), mark_(mark) {}

FirstFrame::~FirstFrame() {
    unstage();
    gtk_widget_destroy(stage_);
}

void FirstFrame::show() {
    wanted_ = true;
    if (gtk_widget_get_visible(window_)) {
        present();
        return;
    }
    if (limit_ != 0) return;  // already on its way
    stage();
    limit_ = g_timeout_add_seconds(limit_seconds, G_SOURCE_FUNC(+[](gpointer self) -> gboolean {
                                       auto* ff = static_cast<FirstFrame*>(self);
                                       ff->limit_ = 0;
                                       ff->unstage();
                                       ff->present();
                                       return G_SOURCE_REMOVE;
                                   }),
                                   this);
    if (settled_) await_frame();
}

void FirstFrame::hide() {
    wanted_ = false;
    unstage();
    gtk_widget_hide(window_);
}

void FirstFrame::page_settled() {
    if (settled_) return;
    settled_ = true;
    if (limit_ != 0) await_frame();
}

void FirstFrame::stage() {
    // The window's own size, so the page lays out once.
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    gtk_widget_set_size_request(stage_, width, height);
    move_child(GTK_WIDGET(view_), window_, stage_);
    gtk_widget_show(stage_);
}

void FirstFrame::await_frame() {
    if (waiting_ != nullptr) return;
    waiting_ = g_cancellable_new();
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert(&args, "mark", "s", mark_ != nullptr ? mark_ : "");
    webkit_web_view_call_async_javascript_function(view_, painted_script, -1, g_variant_dict_end(&args),
                                                   script_world, nullptr, waiting_, &FirstFrame::on_frame, this);
}

void FirstFrame::on_frame(GObject* view, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    if (JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
        g_object_unref(value);
    const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    const bool painted = error == nullptr;
    if (error != nullptr) g_error_free(error);
    if (cancelled) return;  // `self` may be gone
    // Painted, or the page cannot answer (its web process is gone): show it either way.
    auto* ff = static_cast<FirstFrame*>(self);
    if (painted && ff->wanted_) {
        gtk_widget_realize(ff->window_);
        GdkWindow* own = gtk_widget_get_window(ff->window_);
        if (own != nullptr && gtk_widget_is_drawable(GTK_WIDGET(ff->view_))) {
            cairo_surface_t* frame = draw_view(own, GTK_WIDGET(ff->view_));
            const bool arrived = !is_flat(frame);
            if (arrived) keep_frame_as_background(ff->window_, own, frame);
            cairo_surface_destroy(frame);
            if (!arrived) {  // the next frame, within the time limit
                g_clear_object(&ff->waiting_);
                ff->await_frame();
                return;
            }
        }
    }
    ff->unstage();
    if (ff->wanted_) ff->present();
}

void FirstFrame::unstage() {
    if (waiting_ != nullptr) {
        g_cancellable_cancel(waiting_);
        g_object_unref(waiting_);
        waiting_ = nullptr;
    }
    if (limit_ != 0) {
        g_source_remove(limit_);
        limit_ = 0;
    }
    if (gtk_widget_get_parent(GTK_WIDGET(view_)) == stage_) {
        move_child(GTK_WIDGET(view_), stage_, window_);
        gtk_widget_hide(stage_);
        gtk_widget_unrealize(stage_);  // lets its offscreen surface go
    }
}

void FirstFrame::present() {
    gtk_widget_show(window_);
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_window_present(GTK_WINDOW(window_));
}

}  // namespace orv::platform::linux_host
