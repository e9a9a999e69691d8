// The engine's floor for the page's bridge: one web view with the page's
// engine settings whose script message handler answers as the program's host
// does ("o" and the JSON text as the reply's message), but with no backend
// behind it: a prepared answer of the list's size, or "onull". webkit.py runs
// it beside the program and asks for one round per line on standard input;
// each round prints one line of JSON: the median round trip of the small and
// the large answer, the page's JSON.parse of the large one, the large one
// answered as a script value instead (the reply path the host gave up), and
// the large one and its parse after 600 ms idle ("cold"), in ms.
//
//   orvane-reply-floor ANSWER_FILE
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/linux/web_settings.hpp"

namespace {

constexpr const char* scheme = "floor";

constexpr const char* page = R"(<!doctype html><meta charset="utf-8"><title>floor</title><script>
const channel = window.webkit.messageHandlers.floor;
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const text = (e) => String(e && e.message ? e.message : e);
const ask = (what) => channel.postMessage(what).then(String, text);
window.floorRound = async (times) => {
  // First one large answer after the engines have been idle long enough to
  // give their freed pages back, as a refresh after a change or an unlock
  // meets it.
  await new Promise((r) => setTimeout(r, 600));
  const c0 = performance.now();
  const cold = await ask('large');
  const c1 = performance.now();
  JSON.parse(cold.slice(1));
  const coldLarge = c1 - c0, coldParse = performance.now() - c1;
  const small = [], large = [], parse = [], value = [];
  for (let i = 0; i < times; i++) {
    await new Promise((r) => setTimeout(r, 20));
    let t0 = performance.now();
    await ask('small');
    small.push(performance.now() - t0);
    t0 = performance.now();
    const reply = await ask('large');
    const t1 = performance.now();
    JSON.parse(reply.slice(1));
    parse.push(performance.now() - t1);
    large.push(t1 - t0);
    await new Promise((r) => setTimeout(r, 20));
    t0 = performance.now();
    await ask('value');
    value.push(performance.now() - t0);
  }
  const round = { small: median(small), large: median(large), parse: median(parse), value: median(value),
                  coldLarge, coldParse };
  channel.postMessage('=' + JSON.stringify(round));
};
</script>)";

struct Floor {
    std::string answer;
    WebKitWebView* view = nullptr;
};

void serve(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream = g_memory_input_stream_new_from_data(page, -1, nullptr);
    webkit_uri_scheme_request_finish(request, stream, -1, "text/html");
    g_object_unref(stream);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* floor = static_cast<Floor*>(data);
    gchar* text = jsc_value_to_string(value);
    const std::string message = text;
    g_free(text);
    if (message.starts_with("=")) {
        std::printf("%s\n", message.c_str() + 1);
        std::fflush(stdout);
        return FALSE;
    }
    // Built per call as the host builds each answer.
    std::string body = "o";
    body += message == "small" ? std::string("null") : floor->answer;
    if (message != "value") {
        webkit_script_message_reply_return_error_message(reply, body.c_str());
        return TRUE;
    }
    GBytes* bytes = g_bytes_new_static(body.data(), body.size());
    JSCValue* answer = jsc_value_new_string_from_bytes(jsc_value_get_context(value), bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

// One line on standard input asks for one round; its end quits.
gboolean on_input(GIOChannel* in, GIOCondition, gpointer data) {
    gchar* line = nullptr;
    if (g_io_channel_read_line(in, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    const int times = std::atoi(line);
    g_free(line);
    const std::string call = "floorRound(" + std::to_string(times > 0 ? times : 1) + ")";
    webkit_web_view_evaluate_javascript(static_cast<Floor*>(data)->view, call.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvane-reply-floor ANSWER_FILE\n");
        return 2;
    }
    static Floor floor;
    std::ifstream file(argv[1], std::ios::binary);
    floor.answer.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());

    WebKitWebContext* context = orv::platform::linux_host::new_page_context(nullptr, nullptr);
    webkit_web_context_register_uri_scheme(context, scheme, serve, nullptr, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::floor", G_CALLBACK(on_message), &floor);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "floor", nullptr);
    WebKitSettings* settings = orv::platform::linux_host::new_page_settings(false);
    floor.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, "settings", settings, nullptr));
    g_object_unref(settings);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 640);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(floor.view));
    gtk_widget_show_all(window);
    g_signal_connect_swapped(floor.view, "load-changed", G_CALLBACK(+[](gpointer, WebKitLoadEvent event) {
                                 if (event != WEBKIT_LOAD_FINISHED) return;
                                 std::printf("ready\n");
                                 std::fflush(stdout);
                             }),
                             nullptr);
    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &floor);
    webkit_web_view_load_uri(floor.view, "floor://localhost/index.html");
    gtk_main();
    return 0;
}
