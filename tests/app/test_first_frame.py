"""The first frame of the window "main" is the page with its first screen:
never an empty window in GTK's or the web view's own colour, nor the page
before its screen is up, whichever way the window comes up."""
import collections
import time

import gi
import pytest

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

from conftest import XWindow, wait_for  # noqa: E402


def grid(xid):
    """The colours on a grid over the window, row by row, or None when they cannot be read."""
    display = Gdk.Display.get_default()
    window = GdkX11.X11Window.foreign_new_for_display(display, xid)
    w, h = window.get_width(), window.get_height()
    pixbuf = Gdk.pixbuf_get_from_window(window, 0, 0, w, h)
    if pixbuf is None:
        return None
    data, stride, n = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
    return [bytes(data[y * stride + x * n:y * stride + x * n + 3]) for y in range(0, h, 8) for x in range(0, w, 8)]


def first_frame(pid):
    """The window and its pixels the moment it is first seen shown."""
    win = XWindow.find(pid, viewable=True)
    return win, wait_for(lambda: grid(int(win.wid, 16)), 5, "the window's pixels")


def settled_page(win):
    """The page a second after it first drew more than one colour: fonts and screen in place."""
    wait_for(lambda: (g := grid(int(win.wid, 16))) and len(set(g)) > 1, 15, "the page to draw")
    time.sleep(1)
    return grid(int(win.wid, 16))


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
    # The first frame is the page with its first screen drawn: not the
    # window's colour, nor the title bar over an empty page. What may still
    # change is small: the caret, the focus ring, a scroll bar fading out.
    frame_colours, page_colours = collections.Counter(frame), collections.Counter(page)
    background = page_colours.most_common(1)[0][0]
    drawn = sum(c != background for c in frame)
    settled = sum(c != background for c in page)
    assert frame_colours.most_common(1)[0][0] == background and drawn >= settled * 0.9, \
        f"{drawn} points drawn in the first frame, {settled} once settled; " \
        f"first frame {frame_colours.most_common(3)}, the page {page_colours.most_common(3)}"
    proc.terminate()
    proc.wait(10)
