"""The emergency sheet's Print button opens the web view's own print dialog.
WebKit ignores window.print() in a page under automation, so the places of
the buttons are measured under WebDriver first, then the program is started
as a user would and clicked with xdotool."""
import time

from conftest import XWindow, wait_for, xdo
from test_backup import find_dialog
from test_screens import click, screenshot, shown, start_with_new_vault

PW = "correct horse battery"
SCROLL_PANEL = "document.querySelector('#emergency-modal .modal__panel').scrollTop = 1e6"


def centre(wd, win, selector):
    x, y = wd.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                  "return [r.left + r.width / 2, r.top + r.height / 2]", selector)
    ox, oy = win.origin()
    return (round(ox + x), round(oy + y))


def press_at(point):
    xdo("mousemove", str(point[0]), str(point[1]))
    time.sleep(0.2)
    xdo("click", "1")


def test_print_opens_the_print_dialog(webdriver, home, watcher):
    win = start_with_new_vault(webdriver, PW)
    gear = centre(webdriver, win, "#open-settings-btn")
    click(webdriver, "#open-settings-btn")
    wait_for(lambda: shown(webdriver, "#pw-settings-body"), 15, "the vault settings")
    open_btn = centre(webdriver, win, "#emergency-btn")
    click(webdriver, "#emergency-btn")
    wait_for(lambda: shown(webdriver, "#emergency-modal"), 10, "the emergency sheet")
    webdriver.run(SCROLL_PANEL)
    print_btn = centre(webdriver, win, "#emergency-print")
    screenshot(win, "emergency-sheet.png")
    webdriver.end()
    wait_for(lambda: not home.pids(), 15, "the automated run to end")

    watcher.forget()
    proc = home.launch()
    watcher.tray()
    win = XWindow.find(proc.pid)
    wait_for(win.viewable, 15, "the window")
    time.sleep(3)  # the page is up, its unlock screen focused on the password field
    xdo("windowfocus", "--sync", str(int(win.wid, 16)))
    xdo("type", "--delay", "20", PW)
    xdo("key", "Return")
    time.sleep(5)  # the key derivation, then the workspace
    press_at(gear)
    time.sleep(1)
    press_at(open_btn)
    time.sleep(1)
    xdo("mousemove", str(print_btn[0]), str(print_btn[1] - 40))
    for _ in range(15):
        xdo("click", "5")  # the wheel takes the panel to its end, as measured
    time.sleep(0.5)
    screenshot(win, "emergency-sheet-scrolled.png")
    press_at(print_btn)
    dialog = find_dialog(win)
    time.sleep(0.5)
    screenshot(dialog, "emergency-print-dialog.png")
    xdo("windowfocus", "--sync", str(int(dialog.wid, 16)))
    xdo("key", "Escape")
    wait_for(lambda: not dialog.viewable(), 10, "the print dialog to close")
    assert proc.poll() is None
    proc.terminate()
    proc.wait(10)
