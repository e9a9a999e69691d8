"""The vault entry screens in the real program: create, lock, unlock, with a
screenshot of each screen kept under tests/artifacts/."""
import re
import subprocess

from conftest import ARTIFACTS, XWindow, wait_for

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
PW = "correct horse battery"
CODE = re.compile(r"^[A-Z2-7]{4}(-[A-Z2-7]{4}){7}$")
WRONG = {"fr": "Mot de passe incorrect", "en": "Incorrect password"}
TRAY = {"fr": ["Ouvrir Orvane", "Quitter"], "en": ["Open Orvane", "Quit"]}


def element(wd, selector):
    found = wd.request("POST", wd.s("/element"), {"using": "css selector", "value": selector})
    return found[ELEMENT]


def click(wd, selector):
    wd.request("POST", wd.s(f"/element/{element(wd, selector)}/click"), {})


def type_into(wd, selector, text):
    wd.request("POST", wd.s(f"/element/{element(wd, selector)}/value"), {"text": text})


def shown(wd, selector):
    return wd.run("const el = document.querySelector(arguments[0]); return !!el && !el.hidden;", selector)


def screens(wd):
    return wd.run("return [...document.querySelectorAll('.screen')].filter((s) => !s.hidden).map((s) => s.id)")


def start_with_new_vault(wd, password):
    """Starts the program, creates a vault on its create screen and waits for
    the workspace; answers the window."""
    wd.start()
    win = XWindow.find()
    wait_for(lambda: screens(wd) == ["screen-create"], 15, "the create screen")
    type_into(wd, "#create-pw", password)
    type_into(wd, "#create-pw2", password)
    click(wd, "#create-btn")
    wait_for(lambda: screens(wd) == ["screen-vault"], 30, "the workspace")
    return win


def screenshot(win, name):
    """The window's pixels as the X server shows them."""
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    shot = ARTIFACTS / name
    subprocess.run(["import", "-window", win.wid, str(shot)], check=True, timeout=30)
    assert shot.read_bytes().startswith(b"\x89PNG")


def test_create_lock_and_unlock_a_vault(webdriver, home, watcher):
    webdriver.start()
    win = XWindow.find()
    wait_for(lambda: screens(webdriver) == ["screen-create"], 15, "the create screen")
    lang = webdriver.run("return document.documentElement.lang")
    assert lang in WRONG
    tray = watcher.tray()
    wait_for(lambda: [label.replace("_", "") for _, label in tray.menu()][:2] == TRAY[lang], 5, "the tray texts")
    screenshot(win, "screen-create.png")

    type_into(webdriver, "#create-pw", PW)
    type_into(webdriver, "#create-pw2", PW)
    click(webdriver, "#create-recovery")
    click(webdriver, "#create-btn")
    wait_for(lambda: shown(webdriver, "#recovery-modal"), 15, "the recovery code")
    code = webdriver.run("return document.getElementById('recovery-code').textContent")
    assert CODE.match(code), code
    assert (home.data_dir / "notes.dat").exists()
    screenshot(win, "recovery-code.png")

    click(webdriver, "#recovery-done")
    wait_for(lambda: screens(webdriver) == ["screen-vault"], 15, "the workspace")
    assert not shown(webdriver, "#recovery-modal")
    screenshot(win, "screen-vault.png")

    click(webdriver, "#lock-btn")
    wait_for(lambda: screens(webdriver) == ["screen-unlock"], 15, "the unlock screen")
    assert shown(webdriver, "#forgot-link")
    screenshot(win, "screen-unlock.png")

    type_into(webdriver, "#unlock-pw", "not it\ue007")  # Enter
    wait_for(lambda: webdriver.run("return document.getElementById('unlock-err').textContent") == WRONG[lang],
             15, "the unlock error")
    assert webdriver.run("return document.getElementById('unlock-pw').value") == ""
    screenshot(win, "screen-unlock-error.png")

    type_into(webdriver, "#unlock-pw", PW)
    click(webdriver, "#unlock-btn")
    wait_for(lambda: screens(webdriver) == ["screen-vault"], 15, "the workspace again")
    assert webdriver.run("return document.getElementById('unlock-err').textContent") == ""
