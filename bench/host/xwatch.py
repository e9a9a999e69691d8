"""Finds a process's viewable top-level window by asking the X server from
this process (libX11 through ctypes): a few round trips a look, where
running xwininfo and xprop each time forked three programs and had the X
server list its whole tree while the program being timed was starting."""
import ctypes
import ctypes.util

_x = ctypes.CDLL(ctypes.util.find_library("X11"))
_Window = ctypes.c_ulong
IS_VIEWABLE = 2
XA_CARDINAL = 6


class _ClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", _Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = _Window
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XQueryTree.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Window), ctypes.POINTER(_Window),
                          ctypes.POINTER(ctypes.POINTER(_Window)), ctypes.POINTER(ctypes.c_uint)]
_x.XGetClassHint.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_ClassHint)]
_x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Attributes)]
_x.XInternAtom.restype = ctypes.c_ulong
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XGetWindowProperty.argtypes = [ctypes.c_void_p, _Window, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                  ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x.XFree.argtypes = [ctypes.c_void_p]

# A window that goes between two questions is an error, not a reason to exit.
_on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
_x.XSetErrorHandler(_on_error)


class Watch:
    def __init__(self):
        self.dpy = _x.XOpenDisplay(None)
        assert self.dpy, "no X display"
        self.root = _x.XDefaultRootWindow(self.dpy)
        self.pid_atom = _x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)

    def _children(self, window):
        root, parent = _Window(), _Window()
        kids, count = ctypes.POINTER(_Window)(), ctypes.c_uint()
        if not _x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                             ctypes.byref(count)):
            return []
        out = [kids[i] for i in range(count.value)]
        if kids:
            _x.XFree(kids)
        return out

    def _class(self, window):
        hint = _ClassHint()
        if not _x.XGetClassHint(self.dpy, window, ctypes.byref(hint)):
            return None
        name = ctypes.string_at(hint.res_class).decode(errors="replace") if hint.res_class else None
        for p in (hint.res_name, hint.res_class):
            if p:
                _x.XFree(p)
        return name

    def _pid(self, window):
        kind, fmt, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if _x.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, XA_CARDINAL, ctypes.byref(kind),
                                 ctypes.byref(fmt), ctypes.byref(items), ctypes.byref(after),
                                 ctypes.byref(data)) != 0 or not data:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if items.value and fmt.value == 32 else None
        _x.XFree(data)
        return pid

    def viewable_window(self, window_class, pid, min_size=200):
        """The X id and size of the viewable window of that class that the process owns, else None."""
        todo = self._children(self.root)
        while todo:
            w = todo.pop()
            todo.extend(self._children(w))
            if self._class(w) != window_class:
                continue
            attrs = _Attributes()
            if not _x.XGetWindowAttributes(self.dpy, w, ctypes.byref(attrs)):
                continue
            if attrs.map_state != IS_VIEWABLE or attrs.width < min_size or attrs.height < min_size:
                continue
            if self._pid(w) == pid:
                return w, (attrs.width, attrs.height)
        return None
