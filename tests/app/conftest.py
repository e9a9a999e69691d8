"""The real program under Xvfb and a private session bus: a fake
StatusNotifierWatcher so the tray registers, WebKitWebDriver for the page,
xprop/xwininfo for what the window system sees."""
import functools
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import gi
import pytest

gi.require_version("Gio", "2.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = (ROOT / os.environ.get("ORVANE_BUILD", "build")).resolve()
PROGRAM = BUILD / "src" / "app" / "orvane"
DRIVER = BUILD / "src" / "app" / "orvane-driver"
ARTIFACTS = ROOT / "tests" / "artifacts"
# The product's identity as the build configured it.
PRODUCT = json.loads((BUILD / "product.json").read_text(encoding="utf-8"))
IDENTIFIER = PRODUCT["identifier"]

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
</node>
"""


def wait_for(predicate, timeout=15.0, what="condition"):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


class FakeWatcher:
    """Accepts tray items as a desktop's panel would and remembers them."""

    def __init__(self):
        self.items = []  # (bus name, object path)
        self.lock = threading.Lock()
        self.bus = None
        self.loop = GLib.MainLoop(GLib.MainContext.default())
        self.thread = threading.Thread(target=self.loop.run, daemon=True)
        self.thread.start()
        self.start()

    def start(self):
        """Takes the watcher's name on a connection of its own, as a panel starting."""
        self.bus = Gio.DBusConnection.new_for_address_sync(
            Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        self.bus.register_object("/StatusNotifierWatcher", node.interfaces[0], self._call, self._get, None)
        owned = threading.Event()
        self.owner = Gio.bus_own_name_on_connection(self.bus, "org.kde.StatusNotifierWatcher",
                                                    Gio.BusNameOwnerFlags.NONE, lambda *_: owned.set(), None)
        assert owned.wait(10), "the watcher's name was not granted"

    def stop(self):
        """Leaves the bus, as a panel ending."""
        Gio.bus_unown_name(self.owner)
        self.bus.close_sync(None)
        self.bus = None

    def _call(self, conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            item = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            with self.lock:
                self.items.append(item)
        invocation.return_value(None)

    def _get(self, conn, sender, path, iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            with self.lock:
                return GLib.Variant("as", [f"{n}{p}" for n, p in self.items])
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def forget(self):
        with self.lock:
            self.items.clear()

    def tray(self, timeout=15.0):
        """The most recently registered item, as a Tray."""
        def newest():
            with self.lock:
                return self.items[-1] if self.items else None
        name, path = wait_for(newest, timeout, "the tray to register")
        return Tray(name, path)


class Tray:
    """A StatusNotifierItem as a panel reads it, with the signals it sent."""

    IFACE = "org.kde.StatusNotifierItem"

    def __init__(self, name, path):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.name, self.path = name, path
        self.signals = []
        self.bus.signal_subscribe(name, self.IFACE, None, path, None, Gio.DBusSignalFlags.NONE,
                                  lambda _c, _s, _p, _i, member, _a: self.signals.append(member))

    def variant(self, prop, iface=IFACE, path=None):
        reply = self.bus.call_sync(self.name, path or self.path, "org.freedesktop.DBus.Properties", "Get",
                                   GLib.Variant("(ss)", (iface, prop)), GLib.VariantType("(v)"),
                                   Gio.DBusCallFlags.NONE, 5000, None)
        return reply.get_child_value(0).get_variant()

    def prop(self, prop, iface=IFACE, path=None):
        return self.variant(prop, iface, path).unpack()

    def call(self, method, signature, *args):
        self.bus.call_sync(self.name, self.path, self.IFACE, method, GLib.Variant(signature, args), None,
                           Gio.DBusCallFlags.NONE, 5000, None)

    def tooltip_title(self):
        return self.prop("ToolTip")[2]

    def pixmaps(self):
        """[(width, height, ARGB bytes)] of the icon."""
        icons = self.variant("IconPixmap")
        return [(icon.get_child_value(0).get_int32(), icon.get_child_value(1).get_int32(),
                 icon.get_child_value(2).get_data_as_bytes().get_data())
                for icon in (icons.get_child_value(i) for i in range(icons.n_children()))]

    def layout(self):
        """[(id, properties)] of the tray menu's items."""
        path = self.prop("Menu")
        reply = self.bus.call_sync(self.name, path, "com.canonical.dbusmenu", "GetLayout",
                                   GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000, None)
        _, (_, _, children) = reply.unpack()
        return [(c[0], c[1]) for c in children]

    def menu(self):
        """[(id, label)] of the tray menu's shown items."""
        return [(i, p.get("label", "")) for i, p in self.layout() if p.get("visible", True)]

    def click(self, label):
        path = self.prop("Menu")
        ids = [i for i, text in self.menu() if text.replace("_", "") == label]
        assert ids, f"no tray item {label!r} in {self.menu()}"
        self.bus.call_sync(self.name, path, "com.canonical.dbusmenu", "Event",
                           GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("s", ""), 0)),
                           None, Gio.DBusCallFlags.NONE, 5000, None)


@functools.lru_cache(maxsize=None)
def icon_argb(name):
    """The embedded icon `name` as (width, height, ARGB bytes in network order)."""
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(str(BUILD / "icons" / f"{name}.png"))
    assert pixbuf.get_has_alpha() and pixbuf.get_n_channels() == 4
    w, h, stride, pixels = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride(), pixbuf.get_pixels()
    rgba = b"".join(pixels[y * stride:y * stride + w * 4] for y in range(h))
    out = bytearray(len(rgba))
    out[0::4], out[1::4], out[2::4], out[3::4] = rgba[3::4], rgba[0::4], rgba[1::4], rgba[2::4]
    return (w, h, bytes(out))


@pytest.fixture(scope="session")
def watcher():
    assert os.environ.get("DISPLAY") and os.environ.get("DBUS_SESSION_BUS_ADDRESS"), \
        "run under xvfb-run and dbus-run-session"
    assert PROGRAM.exists(), f"build {PROGRAM} first (ORVANE_BUILD selects the build folder)"
    return FakeWatcher()


class Home:
    """A fresh user: data, config and run-time folders of its own."""

    def __init__(self, base):
        self.base = pathlib.Path(base)
        self.runtime = pathlib.Path(tempfile.mkdtemp(prefix="orv-rt-"))  # short: socket paths are limited
        self.env = dict(os.environ)
        self.env.update({
            "HOME": str(self.base / "home"),
            "XDG_DATA_HOME": str(self.base / "data"),
            "XDG_CONFIG_HOME": str(self.base / "config"),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "NO_AT_BRIDGE": "1",  # no accessibility bus to start in every run
        })
        (self.base / "home").mkdir(parents=True, exist_ok=True)
        # Started from somewhere else than the home folder, as from a menu.
        self.cwd = self.base / "elsewhere"
        self.cwd.mkdir(exist_ok=True)

    @property
    def data_dir(self):
        return self.base / "data" / IDENTIFIER

    @property
    def autostart_file(self):
        return self.base / "config" / "autostart" / "Tavlin.desktop"

    def write_settings(self, **settings):
        # Private, as the program makes it: a wider folder would be mended and reported.
        self.data_dir.mkdir(mode=0o700, parents=True, exist_ok=True)
        (self.data_dir / "config.json").write_text(json.dumps(settings))

    def launch(self, *args):
        return subprocess.Popen([str(PROGRAM), *args], env=self.env, cwd=self.cwd, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def pids(self):
        """This user's running instances of the program."""
        mine = []
        for pid in program_pids():
            try:
                env = pathlib.Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
            except OSError:
                continue
            if f"XDG_RUNTIME_DIR={self.runtime}".encode() in env:
                mine.append(pid)
        return mine

    def cleanup(self):
        for pid in self.pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.runtime, ignore_errors=True)


@pytest.fixture
def no_watcher(watcher):
    """A session without any StatusNotifierWatcher for the test's length."""
    watcher.stop()
    yield
    if watcher.bus is None:  # the test may have started one itself
        watcher.start()


@pytest.fixture
def home(tmp_path, watcher):
    h = Home(tmp_path)
    watcher.forget()
    yield h
    h.cleanup()


INVOKE = """
const [name, args, done] = arguments;
window.orvane.invoke(name, args).then((ok) => done({ok}), (err) => done({err}));
"""


def xclip(*args):
    """The clipboard as another X client reads it; None when it has nothing."""
    out = subprocess.run(["xclip", "-selection", "clipboard", "-o", *args], capture_output=True, timeout=10)
    return out.stdout.decode() if out.returncode == 0 else None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    """Plain W3C WebDriver over HTTP to WebKitWebDriver, which starts the
    program with --automation."""

    def __init__(self, env, cwd=None):
        self.port = free_port()
        self.proc = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env, cwd=cwd,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = f"http://127.0.0.1:{self.port}"
        wait_for(self._ready, 10, "WebKitWebDriver")
        self.session = None

    def _ready(self):
        try:
            return self.request("GET", "/status") is not None
        except OSError:
            return False

    def request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.url + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=60) as r:
                return json.loads(r.read(), object_pairs_hook=dict)["value"]
        except urllib.error.HTTPError as e:
            raise AssertionError(f"{method} {path}: {e.read().decode()}") from None

    def start(self, *args, binary=PROGRAM):
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": str(binary), "args": ["--automation", *args]}}}}
        self.session = self.request("POST", "/session", caps)["sessionId"]
        wait_for(lambda: self.run_while_navigating("return document.readyState") == "complete", 15, "the page")

    def s(self, path):
        return f"/session/{self.session}{path}"

    def run(self, script, *args):
        return self.request("POST", self.s("/execute/sync"), {"script": script, "args": list(args)})

    def run_while_navigating(self, script, *args):
        """`run`, or None when the page unloads under the script ("no such frame")."""
        try:
            return self.run(script, *args)
        except AssertionError as e:
            if '"no such frame"' in str(e):
                return None
            raise

    def reload(self, script="", *args):
        """Runs `script`, reloads the page and waits until the new one has loaded."""
        self.run_while_navigating(f"window.beforeReload = true; {script}; location.reload();", *args)
        wait_for(lambda: self.run_while_navigating("return document.readyState === 'complete' && !window.beforeReload"),
                 15, "the reloaded page")

    def run_async(self, script, *args):
        return self.request("POST", self.s("/execute/async"), {"script": script, "args": list(args)})

    def invoke(self, name, args=None):
        """A command through the page's bridge: {"ok": result} or {"err": text}."""
        return self.run_async(INVOKE, name, args or {})

    def rect(self):
        return self.request("GET", self.s("/window/rect"))

    def end(self):
        if self.session:
            try:
                self.request("DELETE", self.s(""))
            except (AssertionError, OSError):
                pass  # the program may already have quit
            self.session = None

    def close(self):
        self.end()
        self.proc.terminate()
        self.proc.wait(10)


@pytest.fixture
def webdriver(home):
    wd = WebDriver(home.env, home.cwd)
    yield wd
    wd.close()


def program_pids():
    """Pids of running instances of the program (found by executable)."""
    pids = []
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if os.readlink(entry / "exe") == str(PROGRAM):
                    pids.append(int(entry.name))
            except OSError:
                pass
    return pids


def xdo(*args, check=False):
    """xdotool, as a user's mouse and keyboard; its output."""
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30, check=check).stdout


class XWindow:
    """The window "main" as the X server sees it."""

    @staticmethod
    def find(pid=None, timeout=15.0, viewable=False):
        """The first such window found; with `viewable`, the first one shown
        (WebKit briefly keeps a hidden 200x200 window of the program's class)."""
        def look():
            tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
            for line in tree.splitlines():
                m = re.match(r'\s*(0x[0-9a-f]+) .*\("orvane" "Notes\.Desktop\.App"\)\s+(\d+)x(\d+)', line)
                if m and int(m.group(2)) >= 200:
                    w = XWindow(m.group(1))
                    if (pid is None or w.pid() == pid) and (not viewable or w.viewable()):
                        return w
            return None
        return wait_for(look, timeout, "the window")

    def __init__(self, wid):
        self.wid = wid

    def prop(self, name):
        return subprocess.run(["xprop", "-id", self.wid, name], capture_output=True, text=True).stdout

    def pid(self):
        m = re.search(r"= (\d+)", self.prop("_NET_WM_PID"))
        return int(m.group(1)) if m else None

    def title(self):
        m = re.search(r'= "(.*)"', self.prop("_NET_WM_NAME"))
        return m.group(1) if m else None

    def viewable(self):
        info = subprocess.run(["xwininfo", "-id", self.wid], capture_output=True, text=True).stdout
        return "IsViewable" in info

    def size(self):
        info = subprocess.run(["xwininfo", "-id", self.wid], capture_output=True, text=True).stdout
        return (int(re.search(r"Width: (\d+)", info).group(1)), int(re.search(r"Height: (\d+)", info).group(1)))

    def origin(self):
        """The top left corner on the screen."""
        info = subprocess.run(["xwininfo", "-id", self.wid], capture_output=True, text=True).stdout
        return (int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1)),
                int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1)))

    def pixel(self, point):
        """The colour shown at a point of the window, as "RRGGBB", or None."""
        out = subprocess.run(["import", "-window", self.wid, "-crop", f"1x1+{point[0]}+{point[1]}", "-depth", "8",
                              "txt:-"], capture_output=True, text=True, timeout=60).stdout
        m = re.search(r"#([0-9A-Fa-f]{6})\b", out)
        return m.group(1).upper() if m else None

    def icon(self, size=64):
        """The ARGB pixels of the window icon of the given size."""
        text = subprocess.run(["xprop", "-id", self.wid, "-notype", "32c", "_NET_WM_ICON"],
                              capture_output=True, text=True).stdout
        values = [int(v) for v in re.findall(r"\d+", text.split("=", 1)[1])] if "=" in text else []
        i = 0
        while i + 2 <= len(values):
            w, h = values[i], values[i + 1]
            if w == size and h == size:
                return values[i + 2:i + 2 + w * h]
            i += 2 + w * h
        return None


def has_colour(pixels, rgb, tolerance=40):
    """Whether an opaque pixel close to `rgb` is among the ARGB pixels."""
    for p in pixels:
        a, r, g, b = p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255
        if a > 200 and abs(r - rgb[0]) + abs(g - rgb[1]) + abs(b - rgb[2]) < tolerance:
            return True
    return False


def driver_answers(env, requests):
    """Runs requests through orvane-driver one after the other; returns answer texts."""
    proc = subprocess.Popen([str(DRIVER)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
    answers = []
    for r in requests:
        proc.stdin.write(json.dumps(r) + "\n")
        proc.stdin.flush()
        answers.append(proc.stdout.readline())
    proc.stdin.close()
    proc.wait(30)
    return answers
