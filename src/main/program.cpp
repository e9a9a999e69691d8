// The program: builds the configuration, keeps one instance, shows the page
// in the window "main" and lives in the tray. The one place that puts the
// Linux desktop under the application.
#include <malloc.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/private_modes.hpp"
#include "app/settings/settings.hpp"
#include "app/startup.hpp"
#include "config/app_context.hpp"
#include "config/page_assets.hpp"
#include "config/product.hpp"
#include "net/fetch_helper.hpp"
#include "platform/linux/autostart.hpp"
#include "platform/linux/clipboard.hpp"
#include "platform/linux/desktop_loop.hpp"
#include "platform/linux/dialogs.hpp"
#include "platform/linux/host_window.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/package_opener.hpp"
#include "platform/linux/runtime_dir.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/tray.hpp"
#include "platform/linux/user_folders.hpp"

namespace orv::platform::linux_host {

namespace {

constexpr std::size_t builder_stack = std::size_t{8} * 1024 * 1024;
constexpr int startup_failure = 101;

[[noreturn]] void fail_start(const std::string& why) {
    std::fprintf(stderr, "erreur au lancement de Orvane: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(startup_failure);
}

}  // namespace

// First thing in main, before any secret exists: no core file of ours can
// hold a store's key, and a process of the same user can neither attach to
// us nor read /proc/PID/mem. WebKit's processes start by exec, which makes
// them dumpable again; they keep the core limit of 0.
void harden_process() {
    const rlimit no_core{0, 0};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0)
        fail_start(std::string("core dumps cannot be turned off: ") + std::strerror(errno));
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        fail_start(std::string("the process cannot be closed to inspection: ") + std::strerror(errno));
}

namespace {

struct Builder {
    config::AssetTable assets;
    std::unique_ptr<config::AppContext> context;
};

// Builds the context on a thread of its own with an 8 MiB stack.
config::AppContext build_context() {
    Builder builder{config::embedded_page(), nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, builder_stack);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            pthread_setname_np(pthread_self(), "orv-context");
            auto* b = static_cast<Builder*>(p);
            try {
                b->context = std::make_unique<config::AppContext>(config::build_app_context(std::move(b->assets)));
            } catch (...) {
            }
            return nullptr;
        },
        &builder);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
        std::_Exit(startup_failure);
    }
    pthread_join(thread, nullptr);
    if (!builder.context) {
        std::fprintf(stderr, "failed to create the application context during creation\n");
        std::_Exit(startup_failure);
    }
    return std::move(*builder.context);
}

// Before GTK starts, so the web and network processes inherit it; a value
// the user already set wins.
void set_process_environment() {
    // Two malloc arenas are enough for these few busy threads and keep less memory.
    if (::getenv("MALLOC_ARENA_MAX") == nullptr) {
        ::mallopt(M_ARENA_MAX, 2);  // this process read the variable before main
        ::setenv("MALLOC_ARENA_MAX", "2", 0);
    }
    // WebKit's own allocator gives pages back 300 ms after they were freed,
    // so every refresh after a pause maps the megabytes of the list's answer
    // afresh in both processes, a fault a page; the system's keeps them.
    ::setenv("Malloc", "1", 0);
}

std::string working_dir() {
    std::vector<char> buf(4096);
    return ::getcwd(buf.data(), buf.size()) ? std::string(buf.data()) : std::string();
}

struct Program {
    config::AppContext context;
    std::vector<std::string> args;
    std::unique_ptr<InstanceGuard> guard;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<DesktopTray> tray;
    std::unique_ptr<GtkDialogs> dialogs;
    GtkClipboardService clipboard;
    XdgFolders folders;
    std::unique_ptr<DesktopAutostart> login;
    SpawnOpener opener;
    std::unique_ptr<app::App> app;
    int exit_code = 0;
};

void on_tray_item(Program& p, const char* id) {
    if (std::strcmp(id, "tray-show") == 0) {
        p.window->show();
    } else if (std::strcmp(id, "tray-quit") == 0) {
        p.exit_code = 0;
        quit_desktop();
    }
}

// Only the left button's release shows the window; the right click opens the
// menu, which the tray does by itself.
void on_tray_icon_event(Program& p, const TrayIconEvent& e) {
    if (e.kind == TrayIconEvent::Kind::Click && e.button == TrayIconEvent::Button::Left && e.released)
        p.window->show();
}

// The start-up hook: tray first, then start at login, disguise and showing.
void setup_app(Program& p) {
    if (!p.tray->build("Orvane", p.context.default_window_icon)) {
        std::fprintf(stderr, "erreur au lancement de Orvane: the tray icon cannot be created\n");
        std::_Exit(startup_failure);
    }
    app::finish_startup(*p.app, p.args);
}

}  // namespace

int run(int argc, char** argv) {
    set_main_thread();
    Program p{};
    p.args.assign(argv, argv + argc);
    bool automation = false;
    for (const auto& a : p.args) automation = automation || a == "--automation";

    p.context = build_context();
    const auto& id = p.context.identity.identifier;
    if (auto helper = net::fetch_helper_beside_program()) net::use_fetch_helper(std::move(*helper));

    auto runtime = private_runtime_dir(id);
    if (!runtime) fail_start("no private run-time folder");
    std::string error;
    switch (InstanceGuard::acquire(*runtime, {p.args, working_dir()}, p.guard, error)) {
    case InstanceGuard::Role::HandedOver: return 0;
    case InstanceGuard::Role::Failed: fail_start(error);
    case InstanceGuard::Role::Primary: break;
    }
    for (const auto& line : app::close_store_paths(p.folders, p.context))
        std::fprintf(stderr, "%s\n", line.c_str());

    set_process_environment();
    if (!open_desktop(argc, argv, p.context.identity.product_name, config::window_class))
        fail_start("cannot open the display");

    const config::WindowSpec* window_spec = p.context.window("main");
    if (window_spec == nullptr) fail_start("no window \"main\" in the configuration");
    p.window = std::make_unique<HostWindow>(p.context, *window_spec,
                                            HostOptions{app::app_data_dir(p.folders, p.context), automation});
    p.tray = std::make_unique<DesktopTray>([&p](const char* item) { on_tray_item(p, item); },
                                           [&p](const TrayIconEvent& e) { on_tray_icon_event(p, e); });
    p.dialogs = std::make_unique<GtkDialogs>(p.window->gtk_window(), p.folders);
    const auto program = current_program().value_or(std::filesystem::path(p.args.empty() ? "" : p.args[0]));
    p.login = std::make_unique<DesktopAutostart>(p.folders, p.context.identity.product_name, program);
    p.app = std::make_unique<app::App>(
        p.context, platform::Services{*p.dialogs, p.clipboard, *p.window, *p.tray, p.folders, *p.login, p.opener});
    p.window->attach(app::page_bridge(*p.app));

    SingleInstance& instance = *p.guard;
    instance.serve([&p] { p.window->show(); });  // the second launch's wish
    when_idle([&p] { setup_app(p); });
    p.window->load();
    run_desktop();
    p.tray->flush();  // the quit click's answer is still queued
    // Quitting writes nothing and waits for no task: every change was written
    // before its command answered.
    std::fflush(nullptr);
    std::_Exit(p.exit_code);
}

}  // namespace orv::platform::linux_host

int main(int argc, char** argv) {
    orv::platform::linux_host::harden_process();
    return orv::platform::linux_host::run(argc, argv);
}
