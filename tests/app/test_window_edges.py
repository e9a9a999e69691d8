"""The frameless window resizes from the band along its borders."""
import time

from conftest import XWindow, has_colour, wait_for, xdo

KEY_NORMAL = (0x2C, 0xA8, 0xDD)


def move(point):
    xdo("mousemove", str(point[0]), str(point[1]), check=True)


def drag(win, start, end, size=None):
    """Presses at start, moves to end in steps and releases there. With `size`,
    the button is held until the window has that size: motion that reaches the
    program before its resize has begun does not count, so the pointer steps
    off the end and back until a move lands."""
    move(start)
    xdo("mousedown", "1", check=True)
    for step in range(1, 6):
        move((start[0] + (end[0] - start[0]) * step // 5, start[1] + (end[1] - start[1]) * step // 5))

    def resized():
        end_time = time.monotonic() + 2
        while time.monotonic() < end_time:
            if win.size() == size:
                return True
            time.sleep(0.05)
        move((end[0] - 1, end[1]))
        move(end)
        return False

    if size is not None:
        wait_for(resized, 60, f"the window at {size}")
    xdo("mouseup", "1", check=True)


def test_corner_and_edge_resize_but_the_page_inside_does_not(home, watcher):
    home.write_settings(autostart_initialized=True)
    proc = home.launch()
    tray = watcher.tray()
    win = XWindow.find(proc.pid, 60)
    wait_for(win.viewable, 60, "the window")
    # The page has run its start-up (it gives the window its level's key) and takes its own motion events.
    wait_for(lambda: has_colour(win.icon() or [], KEY_NORMAL), 60, "the page's window icon")
    w, h = win.size()
    x, y = win.origin()

    drag(win, (x + w - 2, y + h - 2), (x + w + 98, y + h + 58), (w + 100, h + 60))

    w, h = win.size()
    drag(win, (x + w - 2, y + h // 2), (x + w - 62, y + h // 2 + 40), (w - 60, h))

    # A drag on the page body selects or does nothing: the edge drag after it
    # starts from the same size.
    w, h = win.size()
    drag(win, (x + w // 2, y + h // 2), (x + w // 2 + 80, y + h // 2 + 80))
    drag(win, (x + w - 2, y + h // 2), (x + w + 38, y + h // 2), (w + 40, h))

    # Never below the minimum size.
    w, h = win.size()
    drag(win, (x + w - 2, y + h - 2), (x + 100, y + 100), (720, 520))
    tray.click("Quitter")
    assert proc.wait(30) == 0
