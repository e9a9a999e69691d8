"""The first frame of the window "main" is the page: never an empty window in
GTK's or the web view's own colour, whichever way the window comes up."""
import collections
import gi
import pytest

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

from conftest import XWindow, wait_for  # noqa: E402


def colours(xid):
    """How often each colour shows on a grid over the window, or None when it cannot be read."""
    display = Gdk.Display.get_default()
    window = GdkX11.X11Window.foreign_new_for_display(display, xid)
    w, h = window.get_width(), window.get_height()
    pixbuf = Gdk.pixbuf_get_from_window(window, 0, 0, w, h)
    if pixbuf is None:
        return None
    data, stride, n = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
    return collections.Counter(bytes(data[y * stride + x * n:y * stride + x * n + 3])
                               for y in range(0, h, 8) for x in range(0, w, 8))


def first_frame(pid):
    """The window and its pixels the moment it is first seen shown."""
    win = XWindow.find(pid, viewable=True)
    return win, wait_for(lambda: colours(int(win.wid, 16)), 5, "the window's pixels")


def settled_page(win):
    """The page once it has drawn its screen (more than one colour)."""
    return wait_for(lambda: (c := colours(int(win.wid, 16))) and len(c) > 1 and c, 15, "the page to draw")


def launch_shown(home, watcher):
    return home.launch()


def startup_then_tray(home, watcher):
    proc = home.launch("--startup")
    watcher.tray().click("Ouvrir Orvane")
    return proc


def startup_then_second_launch(home, watcher):
    proc = home.launch("--startup")
    watcher.tray()
    assert home.launch().wait(10) == 0
    return proc


@pytest.mark.parametrize("bring_up", [launch_shown, startup_then_tray, startup_then_second_launch])
def test_first_frame_is_the_page(home, watcher, bring_up):
    home.write_settings(autostart_initialized=True)
    proc = bring_up(home, watcher)
    win, frame = first_frame(proc.pid)
    page = settled_page(win)
    background = page.most_common(1)[0][0]
    # The first frame shows the page's background (alone, or with the page already drawn on it).
    assert frame.most_common(1)[0][0] == background, \
        f"first frame {frame.most_common(3)}, the page {page.most_common(3)}"
    proc.terminate()
    proc.wait(10)
