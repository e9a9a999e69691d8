"""The frameless window resizes from the band along its borders."""
import time

from conftest import XWindow, wait_for, xdo


def drag(start, end):
    xdo("mousemove", str(start[0]), str(start[1]), check=True)
    time.sleep(0.2)
    xdo("mousedown", "1", check=True)
    for step in range(1, 6):
        x = start[0] + (end[0] - start[0]) * step // 5
        y = start[1] + (end[1] - start[1]) * step // 5
        xdo("mousemove", str(x), str(y), check=True)
        time.sleep(0.1)
    xdo("mouseup", "1", check=True)


def test_corner_and_edge_resize_but_the_page_inside_does_not(home, watcher):
    home.write_settings(autostart_initialized=True)
    proc = home.launch()
    tray = watcher.tray()
    win = XWindow.find(proc.pid)
    wait_for(win.viewable, 10, "the window")
    time.sleep(1.5)  # the page is loaded and takes its own motion events
    w, h = win.size()
    x, y = win.origin()

    drag((x + w - 2, y + h - 2), (x + w + 98, y + h + 58))
    assert wait_for(lambda: win.size() == (w + 100, h + 60) or None, 5, "the corner resize")

    w, h = win.size()
    drag((x + w - 2, y + h // 2), (x + w - 62, y + h // 2 + 40))
    assert wait_for(lambda: win.size() == (w - 60, h) or None, 5, "the right edge resize")

    # A drag on the page body selects or does nothing; the window keeps its size.
    w, h = win.size()
    drag((x + w // 2, y + h // 2), (x + w // 2 + 80, y + h // 2 + 80))
    time.sleep(0.5)
    assert win.size() == (w, h)

    # Never below the minimum size.
    drag((x + w - 2, y + h - 2), (x + 100, y + 100))
    assert wait_for(lambda: win.size() == (720, 520) or None, 5, "the minimum size")
    tray.click("Quitter")
    assert proc.wait(10) == 0
