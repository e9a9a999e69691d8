"""Start-up, single instance, start at login, tray quit and local storage."""
import json
import socket
import threading

from conftest import IDENTIFIER, PROGRAM, XWindow, icon_argb, program_pids, wait_for


def settings(home):
    return json.loads((home.data_dir / "config.json").read_text())


def test_first_start_enables_autostart_and_tray_quit_exits_cleanly(home, watcher):
    proc = home.launch()
    tray = watcher.tray()
    win = XWindow.find(proc.pid)
    wait_for(win.viewable, 10, "the window")
    wait_for(lambda: home.autostart_file.exists() and (home.data_dir / "config.json").exists(), 5, "first start")
    entry = home.autostart_file.read_text()
    assert f'Exec="{PROGRAM}" --startup\n' in entry
    assert settings(home)["autostart_initialized"] is True

    before = {p: p.stat().st_mtime_ns for p in home.data_dir.rglob("config.json")}
    tray.click("Quitter")
    assert proc.wait(10) == 0
    assert proc.stdout.read() == "" and proc.stderr.read() == ""
    assert {p: p.stat().st_mtime_ns for p in home.data_dir.rglob("config.json")} == before


def test_startup_flag_hides_and_second_launch_shows(home, watcher):
    home.write_settings(autostart_initialized=True)  # later starts leave start at login alone
    first = home.launch("--startup")
    watcher.tray()
    win = XWindow.find(first.pid)
    assert not win.viewable()
    assert not home.autostart_file.exists()

    second = home.launch("--startup")
    assert second.wait(10) == 0
    wait_for(win.viewable, 5, "the first window to show")
    assert len(watcher.items) == 1  # the second launch made no tray icon
    assert program_pids() == [first.pid]

    first.terminate()
    first.wait(10)


def test_startup_flag_must_match_exactly(home, watcher):
    home.write_settings(autostart_initialized=True)
    proc = home.launch("--Startup", "--startup=1")
    watcher.tray()
    wait_for(XWindow.find(proc.pid).viewable, 10, "the window")
    proc.terminate()
    proc.wait(10)


def test_discreet_start_wears_the_decoy(home, watcher):
    home.write_settings(autostart_initialized=True, discreet=True)
    proc = home.launch("--startup")
    tray = watcher.tray()
    win = XWindow.find(proc.pid)
    wait_for(lambda: win.title() == "Bloc-notes", 10, "the decoy title")
    wait_for(lambda: tray.pixmaps() == [icon_argb("notepad")], 5, "the decoy tray icon")
    assert tray.prop("Title") == tray.tooltip_title() == "Bloc-notes"
    proc.terminate()
    proc.wait(10)


def test_local_storage_survives_a_restart(home, webdriver, watcher):
    webdriver.start()
    webdriver.run("localStorage.setItem('theme', 'light'); localStorage.setItem('lang', 'en');")
    tray = watcher.tray()
    pid = program_pids()[0]
    wait_for(lambda: (home.data_dir / "webview" / "storage").exists(), 5, "the storage folder")
    tray.click("Quitter")
    wait_for(lambda: pid not in program_pids(), 10, "the program to quit")
    webdriver.end()

    watcher.forget()
    webdriver.start()
    assert webdriver.run("return [localStorage.getItem('theme'), localStorage.getItem('lang')]") == ["light", "en"]


def test_a_slow_local_client_freezes_neither_the_window_nor_a_later_launch(webdriver, home):
    webdriver.start()
    win = XWindow.find()
    sock_path = str(home.runtime / IDENTIFIER / "instance.sock")
    stop = threading.Event()
    sent = []

    # A same-user client that sends a byte a second and never finishes; when
    # dropped it comes back, so it would hold a blocking reader all along.
    def trickle():
        while not stop.is_set():
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.connect(sock_path)
                try:
                    while not stop.wait(1.0):
                        s.sendall(b"/")
                        sent.append(1)
                except OSError:
                    pass  # dropped

    client = threading.Thread(target=trickle, daemon=True)
    client.start()
    try:
        wait_for(lambda: len(sent) >= 3, 15, "the slow client to be under way")
        assert webdriver.run_async("const done = arguments[0];"
                                   "window.orvane.invoke('is_unlocked').then(done, (e) => done('ERR ' + e));") is False
        webdriver.run("window.orvane.window.getCurrent().close()")
        wait_for(lambda: not win.viewable(), 10, "the window to hide")

        second = home.launch()
        assert second.wait(15) == 0
        assert second.stderr.read() == ""
        wait_for(win.viewable, 5, "the window brought forward")
        assert client.is_alive()
    finally:
        stop.set()
        client.join(10)
