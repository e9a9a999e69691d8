"""The tray icon of the real program: the StatusNotifierItem that a panel reads
and calls over D-Bus, and the XEmbed icon of a session without a watcher."""
import re
import subprocess

import pytest

from conftest import XWindow, icon_argb, wait_for, xdo
from test_page import INVOKE
from xembed_tray import TrayManager

TRAY_TEXTS = {"fr": ("Ouvrir Orvane", "Quitter"), "en": ("Open Orvane", "Quit"), "de": ("Orvane öffnen", "Beenden")}
# The test tray's window, in the screen's lower right corner, away from the window "main".
TRAY_AT = (1180, 770)
ICON_CENTRE = (TRAY_AT[0] + 12, TRAY_AT[1] + 12)


def shown_windows(pid):
    """The program's viewable windows right under the root, by kind: "NORMAL"
    for the window "main", "POPUP_MENU" for an open menu, "TOOLTIP"."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    shown = {}
    for wid in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M):
        w = XWindow(wid)
        if w.pid() == pid and w.viewable():
            kind = re.search(r"_NET_WM_WINDOW_TYPE_(\w+)", w.prop("_NET_WM_WINDOW_TYPE"))
            shown[wid] = kind.group(1) if kind else ""
    return shown


def menus(pid):
    return [w for w, kind in shown_windows(pid).items() if kind == "POPUP_MENU"]


def invoke(webdriver, command, args):
    return webdriver.run_async(INVOKE, command, args)


def test_item_reads_as_orvane_and_a_left_click_shows_the_window(home, watcher):
    home.write_settings(autostart_initialized=True)
    proc = home.launch("--startup")
    tray = watcher.tray()
    win = XWindow.find(proc.pid)
    props = {p: tray.prop(p) for p in ("Id", "Category", "Status", "Title", "ItemIsMenu", "Menu")}
    assert props == {"Id": "orvane-tray", "Category": "ApplicationStatus", "Status": "Active", "Title": "Orvane",
                     "ItemIsMenu": False, "Menu": "/MenuBar"}
    assert tray.prop("ToolTip") == ("", [], "Orvane", "")
    assert tray.pixmaps() == [icon_argb("default")]

    tray.call("SecondaryActivate", "(ii)", 5, 5)  # the middle click
    tray.call("Scroll", "(is)", 120, "vertical")
    assert tray.prop("Status") == "Active"  # both calls were handled before this answer
    assert shown_windows(proc.pid) == {}

    tray.call("Activate", "(ii)", 5, 5)
    wait_for(win.viewable, 10, "the window")
    assert shown_windows(proc.pid) == {win.wid: "NORMAL"}  # and no menu of our own
    proc.terminate()
    proc.wait(10)


def test_icon_and_tooltip_follow_the_identity(home, webdriver, watcher):
    webdriver.start()
    tray = watcher.tray()
    assert tray.pixmaps() == [icon_argb("default")]
    cases = [  # on, title, level, theme -> icon
        (False, "Orvane", "fort", "light", "key-fort-light"),
        (True, "Bloc-notes", "parano", "light", "notepad"),
        (False, "Orvane", "parano", "dark", "key-parano-dark"),
        (False, "Orvane", "Parano", "Light", "key-normal-dark"),
    ]
    for on, title, level, theme, icon in cases:
        tray.signals.clear()
        assert invoke(webdriver, "set_disguise", {"on": on, "title": title, "level": level, "theme": theme}) == {"ok": None}
        wait_for(lambda: tray.pixmaps() == [icon_argb(icon)], 10, f"the icon {icon}")
        assert tray.prop("Title") == tray.tooltip_title() == title
        wait_for(lambda: {"NewIcon", "NewTitle", "NewToolTip"} <= set(tray.signals), 5, "the change signals")

    # Only the window follows a level change; the tray keeps its icon.
    assert invoke(webdriver, "set_level_icon", {"level": "fort", "theme": "dark"}) == {"ok": None}
    assert tray.pixmaps() == [icon_argb("key-normal-dark")]


def test_menu_holds_the_two_items_in_the_page_language(home, webdriver, watcher):
    webdriver.start()
    tray = watcher.tray()
    for lang in ("en", "de", "fr"):
        webdriver.reload(f"localStorage.setItem('lang', '{lang}')")
        wait_for(lambda: tuple(label for _, label in tray.menu()) == TRAY_TEXTS[lang], 15, f"the {lang} labels")
    layout = tray.layout()
    assert len({item_id for item_id, _ in layout}) == 2
    for _, props in layout:
        assert props.get("enabled", True) and props.get("type", "standard") == "standard"
        assert "shortcut" not in props and "children-display" not in props

    assert invoke(webdriver, "update_tray_labels", {"show": "", "quit": "a_b"}) == {"ok": None}
    assert [label for _, label in tray.menu()] == ["", "a__b"]  # an underscore shows as itself


def test_item_registers_again_when_the_watcher_restarts(home, watcher):
    home.write_settings(autostart_initialized=True)
    proc = home.launch("--startup")
    first = watcher.tray()
    watcher.stop()
    watcher.forget()
    watcher.start()
    again = watcher.tray()
    assert again.name == first.name
    assert again.prop("Title") == "Orvane"
    proc.terminate()
    proc.wait(10)


@pytest.fixture
def tray_manager():
    manager = TrayManager(*TRAY_AT)
    yield manager
    manager.close()


def docked_icon(manager):
    wid = wait_for(lambda: manager.docked()[:1], 15, "the XEmbed icon to dock")[0]
    icon = XWindow(wid)
    wait_for(icon.viewable, 10, "the XEmbed icon to show")
    return icon


def test_without_a_watcher_the_xembed_icon_shows_the_window_and_the_menu(home, no_watcher, tray_manager):
    home.write_settings(autostart_initialized=True)
    proc = home.launch("--startup")
    icon = docked_icon(tray_manager)
    assert icon.pid() == proc.pid
    win = XWindow.find(proc.pid)

    xdo("mousemove", *map(str, ICON_CENTRE), "click", "3")
    wait_for(lambda: menus(proc.pid), 10, "the tray menu")
    assert not win.viewable()
    xdo("key", "Escape")
    wait_for(lambda: not menus(proc.pid), 10, "the menu to close")

    xdo("mousemove", *map(str, ICON_CENTRE), "click", "1")
    wait_for(win.viewable, 10, "the window")
    assert not menus(proc.pid)

    xdo("mousemove", *map(str, ICON_CENTRE), "click", "3")
    wait_for(lambda: menus(proc.pid), 10, "the tray menu")
    xdo("key", "Down", "Down", "Return")  # the second item: "Quitter"
    assert proc.wait(10) == 0
    assert proc.stdout.read() == "" and proc.stderr.read() == ""


def test_a_watcher_that_appears_takes_over_from_the_xembed_icon(home, watcher, no_watcher, tray_manager):
    home.write_settings(autostart_initialized=True)
    proc = home.launch("--startup")
    icon = docked_icon(tray_manager)
    watcher.forget()
    watcher.start()
    assert watcher.tray().prop("Id") == "orvane-tray"
    wait_for(lambda: not icon.viewable(), 10, "the XEmbed icon to go")
    proc.terminate()
    proc.wait(10)
