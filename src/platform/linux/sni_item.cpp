/*
 * Exports the tray icon as a D-Bus object and registers it with the watcher each time one appears.
 * start exports first and then follows the watcher's name; watcher_appeared and watcher_gone
 * report through on_watcher whether the icon has been taken. Hosts read the current state through
 * on_get and deliver clicks through on_call, while set_title and set_pixmap change that state and
 * emit signals telling hosts to read it again. The callbacks hold a bare pointer to the item, so
 * the destructor cancels or removes each of them.
 */
#include "platform/linux/sni_item.hpp"

#include <cstring>

#include "common/utf8.hpp"

namespace orv::platform::linux_host {

namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";

constexpr const char* introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed once and kept for the life of the process, because the returned interface description
// belongs to the node.
GDBusInterfaceInfo* interface_info() {
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    return node ? g_dbus_node_info_lookup_interface(node, item_interface) : nullptr;
}

// An empty pixmap becomes an empty array, not an entry of zero size. The builder is given its full
// type up front because an empty array could not otherwise tell what its elements are.
GVariant* pixmaps(const ArgbPixmap& p) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
    if (!p.argb.empty()) {
        g_variant_builder_add(&b, "(ii@ay)", p.width, p.height,
                              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, p.argb.data(), p.argb.size(), 1));
    }
    return g_variant_builder_end(&b);
}

GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// What a registration reply needs to find its item, unless the item is gone.
struct Registration {
    // May dangle once the item is destroyed; the reply handler must check for cancellation before
    // following it.
    StatusNotifierItem* item;
    // The value of generation_ when the call was sent, compared with the current one on reply.
    unsigned generation;
};

}  // namespace

// Takes its own reference to the bus, so the caller may release its own right after construction.
StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, Handlers handlers)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      handlers_(std::move(handlers)),
      cancellable_(g_cancellable_new()) {}

StatusNotifierItem::~StatusNotifierItem() {
    // A registration still in flight then completes with G_IO_ERROR_CANCELLED, which is how its
    // callback learns that the item is gone.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (watch_id_) g_bus_unwatch_name(watch_id_);
    if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
    g_object_unref(bus_);
}

bool StatusNotifierItem::start(const std::string& title, ArgbPixmap pixmap, const std::string& menu_path) {
    // The state is filled in before the object is registered, since on_get can be asked for it as
    // soon as it is exported.
    title_ = utf8_lossy(title);  // D-Bus strings must be UTF-8
    pixmap_ = std::move(pixmap);
    menu_path_ = menu_path;
    GDBusInterfaceInfo* info = interface_info();
    if (info == nullptr) return false;
    // The null entry is the property setter: the introspection data declares read access only.
    static const GDBusInterfaceVTable vtable = {on_call, on_get, nullptr, {}};
    // Exporting comes before watching, so a watcher told about the item finds an object that
    // answers.
    object_id_ = g_dbus_connection_register_object(bus_, item_path, info, &vtable, this, nullptr, nullptr);
    if (object_id_ == 0) return false;
    // Also reports a watcher that restarts: it vanishes, then appears anew.
    watch_id_ = g_bus_watch_name_on_connection(
        bus_, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
            static_cast<StatusNotifierItem*>(self)->watcher_appeared();
        },
        +[](GDBusConnection*, const gchar*, gpointer self) {
            static_cast<StatusNotifierItem*>(self)->watcher_gone();
        },
        this, nullptr);
    // True means exported, not shown: GLib calls one of the two handlers above afterwards, and
    // on_watcher brings the actual outcome.
    return true;
}

void StatusNotifierItem::watcher_appeared() {
    // If a watcher appears, vanishes and appears again, generation_ goes 1, 2, 3. A late reply to
    // the first call still carries 1 and is ignored; only the one carrying 3 counts.
    auto* reg = new Registration{this, ++generation_};
    // The item is announced by the connection's unique name, so it needs no bus name of its own.
    // The -1 selects GDBus's default timeout.
    g_dbus_connection_call(
        bus_, watcher_name, watcher_path, watcher_name, "RegisterStatusNotifierItem",
        g_variant_new("(s)", g_dbus_connection_get_unique_name(bus_)), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        cancellable_,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* r = static_cast<Registration*>(data);
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            // The order of the tests matters: after cancellation r->item may already be destroyed,
            // so its generation can be read only once that is excluded. A failed call, with no
            // reply, reports false.
            if (!cancelled && r->generation == r->item->generation_ && r->item->handlers_.on_watcher)
                r->item->handlers_.on_watcher(reply != nullptr);
            if (reply) g_variant_unref(reply);
            if (error) g_error_free(error);
            // GLib runs this callback once even for a cancelled call, so the allocation is
            // released here on every path.
            delete r;
        },
        reg);
}

void StatusNotifierItem::watcher_gone() {
    // Makes a reply still under way stale, so it cannot report true after the false below.
    ++generation_;
    if (handlers_.on_watcher) handlers_.on_watcher(false);
}

// Does nothing until start has exported the object. The signals sent through here carry no
// arguments, so the new value must be stored before emitting.
void StatusNotifierItem::emit(const char* signal) {
    if (object_id_)
        g_dbus_connection_emit_signal(bus_, nullptr, item_path, item_interface, signal, nullptr, nullptr);
}

void StatusNotifierItem::set_title(const std::string& title) {
    title_ = utf8_lossy(title);
    emit("NewTitle");
    // on_get builds the tooltip from the same title, so both have changed.
    emit("NewToolTip");
}

void StatusNotifierItem::set_pixmap(ArgbPixmap pixmap) {
    pixmap_ = std::move(pixmap);
    emit("NewIcon");
}

// Blocks the calling thread until the queued messages are written.
void StatusNotifierItem::flush() { g_dbus_connection_flush_sync(bus_, nullptr, nullptr); }

void StatusNotifierItem::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                 GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    TrayIconEvent event;
    bool report = true;
    if (std::strcmp(method, "Activate") == 0) {  // the left click
        event = {TrayIconEvent::Kind::Click, TrayIconEvent::Button::Left, true};
    } else if (std::strcmp(method, "SecondaryActivate") == 0) {  // the middle click
        event = {TrayIconEvent::Kind::Click, TrayIconEvent::Button::Middle, true};
    } else if (std::strcmp(method, "Scroll") == 0) {
        // The delta and orientation arguments are not passed on; the event says only that a scroll
        // took place.
        event = {TrayIconEvent::Kind::Scroll, TrayIconEvent::Button::None, false};
    } else {
        report = false;  // ContextMenu: hosts open the exported menu themselves
    }
    // Each invocation needs exactly one answer, ContextMenu included. It is queued before the
    // handler runs, because that handler may end the program; flush then sends it out.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (report && item->handlers_.on_icon) item->handlers_.on_icon(event);
}

// GDBus takes over the returned floating value, so nothing is released here.
GVariant* StatusNotifierItem::on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                     GError**, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    const std::string_view n(name);
    if (n == "Category") return g_variant_new_string("ApplicationStatus");
    if (n == "Id") return g_variant_new_string("orvane-tray");
    if (n == "Title") return g_variant_new_string(item->title_.c_str());
    if (n == "Status") return g_variant_new_string("Active");
    if (n == "WindowId") return g_variant_new_int32(0);
    if (n == "IconPixmap") return pixmaps(item->pixmap_);
    if (n == "OverlayIconPixmap" || n == "AttentionIconPixmap") return no_pixmaps();
    if (n == "ToolTip") {
        // The "@" inserts the ready-made pixmap array as it stands; the title sits in the third
        // field and the descriptive text after it stays empty.
        return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), item->title_.c_str(), "");
    }
    // False tells hosts that a left click should call Activate rather than open the menu.
    if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (n == "Menu") return g_variant_new_object_path(item->menu_path_.c_str());
    // Only string properties may fall through to here: a new property of another type needs its
    // own branch, or the reply would not match the introspection data.
    return g_variant_new_string("");  // the icon, overlay, attention and movie names: none
}

}  // namespace orv::platform::linux_host
