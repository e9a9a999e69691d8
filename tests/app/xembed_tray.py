"""A minimal system tray of the older XEmbed protocol, as a test's panel: it
owns the screen's _NET_SYSTEM_TRAY selection, docks every icon that asks in a
row of its own window, and remembers their window ids."""
import select
import threading

from Xlib import X, display, error
from Xlib.protocol import event

REQUEST_DOCK = 0
EMBEDDED_NOTIFY = 0


class TrayManager:
    def __init__(self, x, y, size=24):
        self.d = display.Display()
        screen = self.d.screen()
        self.size = size
        self.win = screen.root.create_window(x, y, size * 4, size, 0, screen.root_depth, X.InputOutput,
                                             X.CopyFromParent, background_pixel=screen.white_pixel,
                                             override_redirect=True, event_mask=X.SubstructureNotifyMask)
        self.win.map()
        selection = self.d.intern_atom(f"_NET_SYSTEM_TRAY_S{self.d.get_default_screen()}")
        self.opcode = self.d.intern_atom("_NET_SYSTEM_TRAY_OPCODE")
        self.xembed = self.d.intern_atom("_XEMBED")
        self.win.set_selection_owner(selection, X.CurrentTime)
        announce = event.ClientMessage(window=screen.root, client_type=self.d.intern_atom("MANAGER"),
                                       data=(32, [X.CurrentTime, selection, self.win.id, 0, 0]))
        screen.root.send_event(announce, event_mask=X.StructureNotifyMask)
        self.d.flush()
        self.icons = []
        self.lock = threading.Lock()
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def docked(self):
        with self.lock:
            return list(self.icons)

    def _run(self):
        while not self.stopping:
            select.select([self.d.fileno()], [], [], 0.1)
            while self.d.pending_events():
                e = self.d.next_event()
                if e.type == X.ClientMessage and e.client_type == self.opcode and e.data[1][1] == REQUEST_DOCK:
                    self._dock(e.data[1][2])
                elif e.type == X.DestroyNotify:
                    with self.lock:
                        self.icons = [w for w in self.icons if w != hex(e.window.id)]

    def _dock(self, wid):
        """An icon may be gone before its request is read: like a real tray, skip it."""
        icon = self.d.create_resource_object("window", wid)
        with self.lock:
            slot = len(self.icons)
        gone = error.CatchError(error.BadWindow)
        icon.reparent(self.win, slot * self.size, 0, onerror=gone)
        icon.configure(width=self.size, height=self.size, onerror=gone)
        icon.map(onerror=gone)
        notify = event.ClientMessage(window=icon, client_type=self.xembed,
                                     data=(32, [X.CurrentTime, EMBEDDED_NOTIFY, 0, self.win.id, 0]))
        icon.send_event(notify, onerror=gone)
        self.d.sync()
        if gone.get_error() is None:
            with self.lock:
                self.icons.append(hex(wid))

    def close(self):
        self.stopping = True
        self.thread.join(5)
        self.d.close()
