"""Discreet mode in the real program: a first run turns it on, the next one
starts on the notepad with its disguise, and the reveal line brings the
program back."""
import hashlib
import json

from conftest import XWindow, icon_argb, program_pids, wait_for
from test_screens import screens, shown, type_into

CODE = "open sesame"
NOTES = "groceries\nmilk"
DECOY_TRAY = {"fr": "Ouvrir", "en": "Open"}
TRAY = {"fr": "Ouvrir Orvane", "en": "Open Orvane"}


def tray_first(tray):
    return [label.replace("_", "") for _, label in tray.menu()][0]


def test_starts_on_the_notepad_and_the_code_returns_to_the_program(webdriver, home, watcher):
    webdriver.start()
    wait_for(lambda: screens(webdriver) == ["screen-create"], 15, "the create screen")
    lang = webdriver.run("return document.documentElement.lang")
    assert lang in TRAY
    answer = webdriver.run_async(
        "const [hash, notes, done] = arguments;"
        "localStorage.setItem('discreet.on', '1'); localStorage.setItem('discreet.hash', hash);"
        "localStorage.setItem('decoy.notes', notes);"
        "window.orvane.invoke('set_discreet', { on: true }).then((v) => done(v), (e) => done('failed ' + e));",
        hashlib.sha256(CODE.encode()).hexdigest(), NOTES)
    assert answer is None
    assert json.loads((home.data_dir / "config.json").read_text())["discreet"] is True
    webdriver.end()
    wait_for(lambda: not [p for p in program_pids() if p in home.pids()], 15, "the first run to end")

    watcher.forget()
    webdriver.start()
    win = XWindow.find()
    wait_for(lambda: shown(webdriver, "#decoy"), 15, "the notepad")
    assert screens(webdriver) == []
    assert webdriver.run("return document.getElementById('decoy-text').value") == NOTES
    assert webdriver.run("return document.getElementById('titlebar-name').textContent") == "Tavlin"
    assert webdriver.run("return document.getElementById('decoy-file').textContent") == "Sans titre"
    assert not webdriver.run("return document.querySelector('.spacetabs').checkVisibility()")
    wait_for(lambda: win.title() == "Tavlin", 15, "the notepad's title")
    tray = watcher.tray()
    wait_for(lambda: tray_first(tray) == DECOY_TRAY[lang], 15, "the notepad's tray text")
    wait_for(lambda: tray.pixmaps() == [icon_argb("notepad")], 15, "the notepad's tray icon")
    assert tray.prop("Title") == tray.tooltip_title() == "Tavlin"

    type_into(webdriver, "#decoy-text", f"\ue007  {CODE} ")  # Enter starts a new line
    wait_for(lambda: screens(webdriver) == ["screen-create"], 15, "the program back")
    assert not shown(webdriver, "#decoy")
    assert webdriver.run("return localStorage.getItem('decoy.notes')") == NOTES
    assert webdriver.run("return document.getElementById('titlebar-name').textContent") == "orvane"
    wait_for(lambda: win.title() == "Orvane", 15, "the program's title")
    wait_for(lambda: tray_first(tray) == TRAY[lang], 15, "the program's tray text")
    wait_for(lambda: tray.pixmaps() == [icon_argb("key-normal-dark")], 15, "the program's tray icon")
    assert tray.prop("Title") == tray.tooltip_title() == "Orvane"
