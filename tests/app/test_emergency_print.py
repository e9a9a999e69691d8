"""The emergency sheet's Print button opens the web view's own print dialog.
WebKit ignores window.print() in a page under automation, so the places of
the buttons are measured under WebDriver first, then the program is started
as a user would and clicked with xdotool."""
import re
import subprocess

from conftest import XWindow, wait_for, xdo
from test_backup import find_dialog
from test_screens import click, screens, screenshot, shown, start_with_new_vault

PW = "correct horse battery"
SCROLL_PANEL = "document.querySelector('#emergency-modal .modal__panel').scrollTop = 1e6"


def centre(wd, win, selector):
    x, y = wd.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                  "return [r.left + r.width / 2, r.top + r.height / 2]", selector)
    ox, oy = win.origin()
    return (round(ox + x), round(oy + y))


# The accent of the "normal" level in the dark theme: primary buttons and the
# active settings section's edge.
ACCENT = "2CA8DD"
VAULT_SECTION = '.settings-nav__item[data-section="vault"]'


def spot(wd, selector, dx=4):
    """A point inside the element near its left edge, clear of its text, in window coordinates."""
    return tuple(wd.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                        "return [Math.round(r.left + arguments[1]), Math.round(r.top + r.height / 2)]",
                        selector, dx))


def pixel(win, point):
    out = subprocess.run(["import", "-window", win.wid, "-crop", f"1x1+{point[0]}+{point[1]}", "txt:-"],
                         capture_output=True, text=True, timeout=30).stdout
    m = re.search(r"#([0-9A-Fa-f]{6})\b", out)
    return m.group(1).upper() if m else None


def wait_accent(win, point, what, timeout=60):
    """Waits until the window shows the accent there: the page has drawn that state."""
    wait_for(lambda: pixel(win, point) == ACCENT, timeout, what)


def press_at(point):
    xdo("mousemove", "--sync", str(point[0]), str(point[1]))
    xdo("click", "1")


def test_print_opens_the_print_dialog(webdriver, home, watcher):
    away = ("mousemove", "--sync", "1279", "799")  # no hover over the page while colours are read
    xdo(*away)
    win = start_with_new_vault(webdriver, PW)
    gear = centre(webdriver, win, "#open-settings-btn")
    workspace = spot(webdriver, "#add-btn")
    wait_accent(win, workspace, "the workspace drawn")
    click(webdriver, "#open-settings-btn")
    wait_for(lambda: shown(webdriver, "#pw-settings-body"), 15, "the vault settings")
    open_btn = centre(webdriver, win, "#emergency-btn")
    settings = spot(webdriver, VAULT_SECTION, 1)
    wait_accent(win, settings, "the vault section chosen")
    click(webdriver, "#emergency-btn")
    wait_for(lambda: shown(webdriver, "#emergency-modal"), 10, "the emergency sheet")
    webdriver.run(SCROLL_PANEL)
    print_btn = centre(webdriver, win, "#emergency-print")
    sheet_end = spot(webdriver, "#emergency-print")
    wait_accent(win, sheet_end, "the end of the sheet drawn")
    screenshot(win, "emergency-sheet.png")
    webdriver.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}))")
    click(webdriver, "#lock-btn")
    wait_for(lambda: screens(webdriver) == ["screen-unlock"], 15, "the unlock screen")
    unlock = spot(webdriver, "#unlock-btn")
    wait_accent(win, unlock, "the unlock screen drawn")
    webdriver.end()
    wait_for(lambda: not home.pids(), 15, "the automated run to end")

    watcher.forget()
    xdo(*away)
    proc = home.launch()
    watcher.tray()
    win = XWindow.find(proc.pid)
    wait_for(win.viewable, 15, "the window")
    # The unlock screen focuses its password field as it shows.
    wait_accent(win, unlock, "the unlock screen")
    xdo("windowfocus", "--sync", str(int(win.wid, 16)))
    xdo("type", "--delay", "20", PW)
    xdo("key", "Return")
    wait_accent(win, workspace, "the workspace after the key derivation")
    press_at(gear)
    wait_accent(win, settings, "the vault settings")
    press_at(open_btn)
    # The wheel takes the panel to its end, as measured; turned again until it got there.
    xdo("mousemove", "--sync", str(print_btn[0]), str(print_btn[1] - 40))
    for _ in range(10):
        for _ in range(15):
            xdo("click", "5")
        try:
            wait_accent(win, sheet_end, "the end of the sheet", 2)
            break
        except AssertionError:
            continue
    wait_accent(win, sheet_end, "the end of the sheet", 1)
    screenshot(win, "emergency-sheet-scrolled.png")
    press_at(print_btn)
    dialog = find_dialog(win)
    screenshot(dialog, "emergency-print-dialog.png")
    xdo("windowfocus", "--sync", str(int(dialog.wid, 16)))
    xdo("key", "Escape")
    wait_for(lambda: not dialog.viewable(), 10, "the print dialog to close")
    assert proc.poll() is None
    proc.terminate()
    proc.wait(10)
