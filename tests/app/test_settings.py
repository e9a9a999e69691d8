"""The settings dialog in the real program: the gear opens it, the General tab
switches the theme and the language at once; screenshots of each step are
kept under tests/artifacts/."""
from conftest import XWindow, wait_for
from test_screens import click, screens, screenshot, shown

# [general tab, dialog title] per language, as the text table has them.
TEXTS = {"fr": ["Général", "Réglages"], "en": ["General", "Settings"]}
BACKGROUND = {"dark": "rgb(20, 20, 20)", "light": "rgb(244, 244, 242)"}


def look(wd):
    return wd.run(
        "const el = (s) => document.querySelector(s);"
        "return {lang: document.documentElement.lang, theme: document.documentElement.dataset.theme,"
        " stored: [localStorage.getItem('lang'), localStorage.getItem('theme')],"
        " texts: [el('#settings-nav [data-section=\"general\"]').textContent, el('.settings-dialog .display-title').textContent],"
        " background: getComputedStyle(document.body).backgroundColor,"
        " section: el('#settings-nav .is-active').dataset.section};")


def test_general_tab_switches_theme_and_language(webdriver, home):
    webdriver.start()
    win = XWindow.find()
    wait_for(lambda: screens(webdriver) == ["screen-create"], 15, "the create screen")
    start = look(webdriver)
    assert start["lang"] in TEXTS and start["theme"] == "dark"
    target = "fr" if start["lang"] == "en" else "en"

    click(webdriver, "#open-settings-btn")
    wait_for(lambda: shown(webdriver, "#settings-modal") and look(webdriver)["section"] == "vault", 15, "the settings")
    assert shown(webdriver, "#pw-settings-locked")
    click(webdriver, '#settings-nav [data-section="general"]')
    wait_for(lambda: shown(webdriver, '.settings-section[data-section="general"]'), 5, "the General tab")
    now = look(webdriver)
    assert now["section"] == "general" and now["background"] == BACKGROUND["dark"]
    # The first run turned start at login on; the switch reads it back.
    assert home.autostart_file.exists()
    assert webdriver.run("return document.getElementById('autostart-switch').getAttribute('aria-checked')") == "true"
    screenshot(win, "settings-general.png")

    click(webdriver, "#theme-toggle")
    now = wait_for(lambda: (lambda x: x if x["theme"] == "light" else None)(look(webdriver)), 5, "the light theme")
    assert now["stored"][1] == "light"
    wait_for(lambda: look(webdriver)["background"] == BACKGROUND["light"], 5, "the light background")
    screenshot(win, "settings-general-light.png")

    click(webdriver, f'#lang-select option[value="{target}"]')
    now = wait_for(lambda: (lambda x: x if x["lang"] == target else None)(look(webdriver)), 5, "the new language")
    assert now["stored"] == [target, "light"]
    assert now["texts"] == TEXTS[target]
    assert now["section"] == "general"
    screenshot(win, f"settings-general-{target}.png")
