"""The vault workspace in the real program: an entry added through the
editor, found by the search, its password copied to the X clipboard, with a
screenshot of each stage kept under tests/artifacts/."""
from conftest import wait_for
from test_clipboard import xclip
from test_screens import click, screenshot, shown, start_with_new_vault, type_into

PW = "correct horse battery"
SECRET = "Zq7!wide-Open s3same"


def listed(wd):
    return wd.run("return [...document.querySelectorAll('#entry-list .entry__name')].map((n) => n.textContent)")


def test_add_search_and_copy_an_entry(webdriver, home):
    win = start_with_new_vault(webdriver, PW)

    for name, password in (("Mail box", SECRET), ("Bank", "other one")):
        click(webdriver, "#add-btn")
        wait_for(lambda: shown(webdriver, "#detail-edit"), 10, "the editor")
        type_into(webdriver, "#f-name", name)
        type_into(webdriver, "#f-username", "me@example.org")
        type_into(webdriver, "#f-password", password)
        if name == "Bank":
            screenshot(win, "workspace-editor.png")
        click(webdriver, "#entry-form [type=submit]")
        wait_for(lambda: not shown(webdriver, "#detail-edit")
                 and webdriver.run("return document.querySelector('#detail .detail__name')?.textContent") == name,
                 15, f"{name} saved and selected")
    assert listed(webdriver) == ["Mail box", "Bank"]

    type_into(webdriver, "#search", "MAIL")
    wait_for(lambda: listed(webdriver) == ["Mail box"], 10, "the search")
    screenshot(win, "workspace-search.png")

    click(webdriver, "#entry-list .entry")
    wait_for(lambda: webdriver.run("return !!document.querySelector('#detail .detail__strength')"), 15, "the password fetched")
    click(webdriver, "#detail [data-action=copy]")
    wait_for(lambda: xclip() == SECRET, 10, "the password on the clipboard")
    assert webdriver.run("return document.getElementById('vault-err').textContent") == ""
    screenshot(win, "workspace-detail.png")
