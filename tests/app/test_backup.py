"""Backup and restore in the real program: the vault exported through GTK's
save dialog and restored through its open dialog, both driven with xdotool as
a user would type, with screenshots kept under tests/artifacts/."""
from conftest import XWindow, wait_for, xdo
from test_screens import click, screens, screenshot, shown, start_with_new_vault, type_into

PW = "correct horse battery"
NEW_PW = "a later master password"


def invoke(wd, name, args):
    """A command through the page's own bridge; its answer, or "ERR key"."""
    return wd.run_async(
        "const done = arguments[arguments.length - 1];"
        "window.orvane.invoke(arguments[0], arguments[1]).then(done, (e) => done('ERR ' + e));", name, args)


def add_entry(wd, name):
    return invoke(wd, "add_entry", {"input": {"name": name, "username": "", "password": "", "url": "", "note": "",
                                              "group": "", "kind": "login", "fields": []}})


def find_dialog(main):
    """The program's file chooser: its other viewable window, a transient dialog
    (the program gives its dialogs no title, so the title cannot tell it)."""
    def look():
        for wid in xdo("search", "--onlyvisible", "--pid", str(main.pid()), "").split():
            w = XWindow(hex(int(wid)))
            if int(wid) != int(main.wid, 16) and "_NET_WM_WINDOW_TYPE_DIALOG" in w.prop("_NET_WM_WINDOW_TYPE"):
                return w
        return None
    return wait_for(look, 60, "the file dialog")


def type_in_dialog(dialog, keys_before, text):
    # No window manager runs under Xvfb: the dialog gets the focus explicitly.
    xdo("windowfocus", "--sync", str(int(dialog.wid, 16)))
    for k in keys_before:
        xdo("key", "--clearmodifiers", k)
    xdo("type", "--delay", "20", text)
    # The chooser takes a moment to read a typed path and loses a Return that
    # comes before: press again until it closes.
    for _ in range(10):
        if not dialog.viewable():
            return
        xdo("key", "Return")
        try:
            wait_for(lambda: not dialog.viewable(), 2, "the dialog to close")
            return
        except AssertionError:
            continue
    raise AssertionError("the file dialog did not take the typed path")


def status(wd):
    return wd.run("const s = document.getElementById('backup-status'); return [s.textContent, s.className]")


def shoot_status(wd, win, name):
    wd.run("document.getElementById('backup-status').scrollIntoView({block: 'end'})")
    screenshot(win, name)


def test_export_and_restore_through_the_gtk_dialogs(webdriver, home, tmp_path):
    backup = tmp_path / "copies" / "orvane-backup.orvane"
    backup.parent.mkdir()
    win = start_with_new_vault(webdriver, PW)
    assert not str(add_entry(webdriver, "in the backup")).startswith("ERR")

    click(webdriver, "#open-settings-btn")
    wait_for(lambda: shown(webdriver, "#pw-settings-body")
             and webdriver.run("return document.getElementById('settings-vault-path').textContent") != "",
             15, "the vault settings")
    vault = home.data_dir / "notes.dat"
    assert webdriver.run("return document.getElementById('settings-vault-path').textContent") == str(vault)

    # Export: the save dialog proposes its name; a full path typed there chooses the place.
    click(webdriver, "#export-btn")
    dialog = find_dialog(win)
    wait_for(lambda: webdriver.run("return document.getElementById('export-btn').disabled"), 5, "the busy button")
    screenshot(dialog, "backup-save-dialog.png")
    type_in_dialog(dialog, ["ctrl+a"], str(backup))
    wait_for(lambda: status(webdriver)[1] == "setting__value is-ok", 20, "the export")
    assert backup.read_bytes() == vault.read_bytes()
    shoot_status(webdriver, win, "backup-exported.png")

    # The vault moves on after the backup: another password, another entry.
    assert invoke(webdriver, "change_master_password", {"current": PW, "new": NEW_PW}) is None
    assert not str(add_entry(webdriver, "after the backup")).startswith("ERR")
    assert vault.read_bytes() != backup.read_bytes()

    # Restore: the first click only arms; the second opens the dialog.
    click(webdriver, "#restore-btn")
    assert webdriver.run("return document.getElementById('restore-btn').dataset.confirm") == "1"
    assert status(webdriver)[1] == "setting__value is-error"
    shoot_status(webdriver, win, "backup-restore-armed.png")
    click(webdriver, "#restore-btn")
    dialog = find_dialog(win)
    screenshot(dialog, "backup-open-dialog.png")
    type_in_dialog(dialog, ["ctrl+l"], str(backup))
    wait_for(lambda: screens(webdriver) == ["screen-unlock"], 20, "the unlock screen")
    assert not shown(webdriver, "#settings-modal")
    assert vault.read_bytes() == backup.read_bytes()
    assert invoke(webdriver, "is_unlocked", {}) is False
    screenshot(win, "backup-restored-unlock.png")

    type_into(webdriver, "#unlock-pw", NEW_PW)
    click(webdriver, "#unlock-btn")
    wait_for(lambda: webdriver.run("return document.getElementById('unlock-err').textContent") != "", 15, "the refusal")
    type_into(webdriver, "#unlock-pw", PW)
    click(webdriver, "#unlock-btn")
    wait_for(lambda: screens(webdriver) == ["screen-vault"], 20, "the restored workspace")
    names = webdriver.run("return [...document.querySelectorAll('#entry-list .entry__name')].map((n) => n.textContent)")
    assert names == ["in the backup"]


def test_export_dialog_opens_in_the_home_folder(webdriver, home):
    win = start_with_new_vault(webdriver, PW)
    click(webdriver, "#open-settings-btn")
    wait_for(lambda: shown(webdriver, "#pw-settings-body"), 15, "the vault settings")
    click(webdriver, "#export-btn")
    dialog = find_dialog(win)
    # A bare name is saved in the folder the dialog shows.
    type_in_dialog(dialog, ["ctrl+a"], "from-home.orvane")
    wait_for(lambda: status(webdriver)[1] == "setting__value is-ok", 20, "the export")
    assert (home.base / "home" / "from-home.orvane").read_bytes() == (home.data_dir / "notes.dat").read_bytes()
    assert list(home.cwd.iterdir()) == []
