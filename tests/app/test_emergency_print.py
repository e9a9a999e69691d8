"""The emergency sheet's Print button opens the web view's own print dialog.
WebKit ignores window.print() in a page under automation, so the places of
the buttons are measured under WebDriver first, then the program is started
as a user would and clicked with xdotool. Without WebDriver, the window's
pixels tell which state the page has drawn."""
from conftest import XWindow, wait_for, xdo
from test_backup import find_dialog
from test_screens import click, screens, screenshot, shown, start_with_new_vault

PW = "correct horse battery"
SCROLL_PANEL = "document.querySelector('#emergency-modal .modal__panel').scrollTop = 1e6"
# The accent of the "normal" level in the dark theme: primary buttons and the
# active settings section's edge.
ACCENT = "2CA8DD"
VAULT_SECTION = '.settings-nav__item[data-section="vault"]'
# Sized for a loaded two-core machine: a key derivation and a redraw there can take long.
LIMIT = 90


def centre(wd, win, selector):
    x, y = wd.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                  "return [r.left + r.width / 2, r.top + r.height / 2]", selector)
    ox, oy = win.origin()
    return (round(ox + x), round(oy + y))


def spot(wd, selector, dx=4):
    """A point inside the element near its left edge, clear of its text, in window coordinates."""
    return tuple(wd.run("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                        "return [Math.round(r.left + arguments[1]), Math.round(r.top + r.height / 2)]",
                        selector, dx))


def wait_accent(win, point, what, timeout=LIMIT):
    """Waits until the window shows the accent there: the page has drawn that state."""
    wait_for(lambda: win.pixel(point) == ACCENT, timeout, what)


def press_at(point):
    xdo("mousemove", str(point[0]), str(point[1]))
    xdo("click", "1")


def test_print_opens_the_print_dialog(webdriver, home, watcher):
    away = ("mousemove", "1279", "799")  # no hover over the page while colours are read
    xdo(*away)
    win = start_with_new_vault(webdriver, PW)
    gear = centre(webdriver, win, "#open-settings-btn")
    workspace = spot(webdriver, "#add-btn")
    wait_accent(win, workspace, "the workspace drawn")
    click(webdriver, "#open-settings-btn")
    wait_for(lambda: shown(webdriver, "#pw-settings-body"), LIMIT, "the vault settings")
    open_btn = centre(webdriver, win, "#emergency-btn")
    settings = spot(webdriver, VAULT_SECTION, 1)
    wait_accent(win, settings, "the vault section chosen")
    click(webdriver, "#emergency-btn")
    wait_for(lambda: shown(webdriver, "#emergency-modal"), LIMIT, "the emergency sheet")
    wait_for(lambda: win.pixel(settings) != ACCENT, LIMIT, "the sheet over the settings")
    webdriver.run(SCROLL_PANEL)
    print_btn = centre(webdriver, win, "#emergency-print")
    sheet_end = spot(webdriver, "#emergency-print")
    wait_accent(win, sheet_end, "the end of the sheet drawn")
    screenshot(win, "emergency-sheet.png")
    webdriver.run("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}))")
    click(webdriver, "#lock-btn")
    wait_for(lambda: screens(webdriver) == ["screen-unlock"], LIMIT, "the unlock screen")
    unlock = spot(webdriver, "#unlock-btn")
    wait_accent(win, unlock, "the unlock screen drawn")
    webdriver.end()
    wait_for(lambda: not home.pids(), LIMIT, "the automated run to end")

    watcher.forget()
    proc = home.launch()
    watcher.tray(LIMIT)
    win = XWindow.find(proc.pid, LIMIT)
    wait_for(win.viewable, LIMIT, "the window")
    # The unlock screen focuses its password field as it shows.
    wait_accent(win, unlock, "the unlock screen")
    xdo("windowfocus", "--sync", str(int(win.wid, 16)))
    xdo("type", "--delay", "20", PW)
    xdo("key", "Return")
    wait_accent(win, workspace, "the workspace after the key derivation")
    press_at(gear)
    wait_accent(win, settings, "the vault settings")
    press_at(open_btn)
    wait_for(lambda: win.pixel(settings) != ACCENT, LIMIT, "the emergency sheet")
    # The wheel takes the panel to its end, as measured; turned again until it got there.
    xdo("mousemove", str(print_btn[0]), str(print_btn[1] - 40))

    def turned_to_the_end():
        for _ in range(15):
            xdo("click", "5")
        try:
            wait_accent(win, sheet_end, "the end of the sheet", 2)
            return True
        except AssertionError:
            return False

    wait_for(turned_to_the_end, LIMIT, "the end of the sheet")
    screenshot(win, "emergency-sheet-scrolled.png")
    press_at(print_btn)
    dialog = find_dialog(win)
    screenshot(dialog, "emergency-print-dialog.png")
    xdo("windowfocus", "--sync", str(int(dialog.wid, 16)))

    def closed():
        # A key that comes before the dialog takes input is lost: pressed again.
        xdo("key", "Escape")
        try:
            return wait_for(lambda: not dialog.viewable(), 2)
        except AssertionError:
            return False

    wait_for(closed, LIMIT, "the print dialog to close")
    assert proc.poll() is None
    proc.terminate()
    proc.wait(30)
