"""The window "main" and its page, driven through WebKit's automation."""
import json
import subprocess
import time

from conftest import ARTIFACTS, XWindow, driver_answers, has_colour, icon_argb, wait_for

KEY_FORT = (0x8B, 0x5C, 0xF6)
WHITE = (0xFF, 0xFF, 0xFF)
NOTEPAD_BAND = (0x3A, 0x7A, 0xD1)

INVOKE = """
const [name, args, done] = arguments;
window.orvane.invoke(name, args).then((ok) => done({ok}), (err) => done({err, type: typeof err}));
"""


def test_window_page_and_policy(webdriver):
    webdriver.start()
    # The window comes up at the page's first painted frame, a moment after the load.
    win = XWindow.find(viewable=True)
    rect = webdriver.rect()
    assert (rect["width"], rect["height"]) == (900, 640)
    assert win.title() == "Tavlin"
    assert win.viewable()
    assert win.size() == (900, 640)

    result = webdriver.run_async("""
        const done = arguments[0];
        let violated = null;
        document.addEventListener("securitypolicyviolation", (e) => { violated = e.effectiveDirective; });
        window.inlineRan = false;
        const s = document.createElement("script");
        s.textContent = "window.inlineRan = true;";
        document.head.appendChild(s);
        setTimeout(() => done({
            inlineRan: window.inlineRan, violated,
            moduleRan: ["dark", "light"].includes(document.documentElement.dataset.theme),
            origin: location.origin, href: location.href,
            frozen: Object.isFrozen(window.orvane) && Object.isFrozen(window.orvane.window.getCurrent()),
            fonts: [...document.fonts].filter((f) => f.status === "loaded").length,
        }), 300);
    """)
    assert result["inlineRan"] is False
    assert result["violated"] == "script-src-elem"
    assert result["moduleRan"] is True
    assert result["href"] == "orvane://localhost/index.html"
    assert result["frozen"] is True
    assert result["fonts"] >= 2

    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    shot = ARTIFACTS / "window.png"
    subprocess.run(["import", "-window", win.wid, str(shot)], check=True, timeout=30)
    assert shot.read_bytes().startswith(b"\x89PNG")


def test_invoke_round_trips_json_in_order(webdriver, home):
    webdriver.start()
    steps = [
        ("create_totp", {"masterPassword": "correct horse", "withRecovery": False}),
        ("add_totp", {"input": {"label": "L", "issuer": "I", "secret": "JBSWY3DPEHPK3PXP", "digits": 6,
                                "period": 30}}),
        ("list_totp", {}),
    ]
    page = [webdriver.run_async(INVOKE, name, args) for name, args in steps]
    assert all("ok" in a for a in page), page
    keys_in_page = webdriver.run_async("""
        const done = arguments[0];
        window.orvane.invoke("list_totp", {}).then((list) => done(Object.keys(list[0])), (e) => done("rejected " + e));
    """)

    # The same calls through the driver show the host's own JSON text.
    driver_home = dict(home.env, XDG_DATA_HOME=str(home.base / "driver-data"))
    texts = driver_answers(driver_home, [{"cmd": n, "args": a} for n, a in steps])
    listed = json.loads(texts[-1], object_pairs_hook=lambda pairs: pairs)
    host_keys = [k for k, _ in dict(listed)["ok"][0]]
    # Compared as arrays: WebDriver's own answers do not keep object key order.
    assert keys_in_page == host_keys
    assert host_keys != sorted(host_keys)  # an order the page could not guess

    missing = webdriver.run_async(INVOKE, "no_such_command", {})
    assert missing == {"err": "Command no_such_command not found", "type": "string"}
    bad = webdriver.run_async(INVOKE, "update_tray_labels", {"show": 1, "quit": "Q"})
    assert bad["type"] == "string" and bad["err"].startswith("invalid args `show` for command `update_tray_labels`")

    refused = webdriver.run_async("""
        const done = arguments[0];
        window.webkit.messageHandlers.orvane.postMessage(JSON.stringify(["host", "window.maximize"]))
            .then((v) => done(["resolved", v]), (e) => done([typeof e, e instanceof Error ? e.message : e]));
    """)
    # Every answer comes back as the reply's message text, the error's.
    assert refused == ["object", "ewindow.maximize not allowed"]


# Texts the page's answers carry, each of which a C string or a byte-wise copy could break.
BRIDGE_TEXTS = [
    "Café crème à l'œil",  # two-byte UTF-8
    "☕ 日本語",  # three-byte
    "𝄞 \U0001F511",  # astral: a surrogate pair in the page
    "quote \" backslash \\ slash /",
    "line\nbreak\ttab\r",
    "nul \u0000 inside",  # escaped in the JSON, a zero byte in neither direction
    "e" * 3000,  # long, and the letter the host's failures start with
]


def test_answers_keep_every_character(webdriver):
    webdriver.start()
    assert "ok" in webdriver.run_async(INVOKE, "create_totp", {"masterPassword": "correct horse",
                                                                "withRecovery": False})
    for text in BRIDGE_TEXTS:
        added = webdriver.run_async(INVOKE, "add_totp", {"input": {"label": text, "issuer": text[::-1],
                                                                  "secret": "JBSWY3DPEHPK3PXP", "digits": 6,
                                                                  "period": 30}})
        assert "ok" in added, (text, added)
    listed = webdriver.run_async(INVOKE, "list_totp", {})["ok"]
    assert [(a["label"], a["issuer"]) for a in listed] == [(t, t[::-1]) for t in BRIDGE_TEXTS]


def test_page_cannot_leave_its_origin(webdriver):
    webdriver.start()
    webdriver.run("window.open('orvane://localhost/index.html'); location.href = 'https://example.invalid/';")
    wait_for(lambda: True)
    assert webdriver.run("return location.href") == "orvane://localhost/index.html"
    assert webdriver.request("GET", webdriver.s("/window/handles")).__len__() == 1


def test_identity_commands_change_title_and_icons(webdriver, watcher):
    webdriver.start()
    win = XWindow.find()
    tray = watcher.tray()
    assert tray.pixmaps() == [icon_argb("default")]
    assert tray.prop("Title") == "Orvane"

    assert webdriver.run_async(INVOKE, "set_level_icon", {"level": "fort", "theme": "light"}) == {"ok": None}
    icon = wait_for(lambda: (lambda px: px if px and has_colour(px, KEY_FORT) else None)(win.icon()), 5, "key icon")
    assert has_colour(icon, WHITE)
    assert win.title() == "Tavlin"
    assert tray.pixmaps() == [icon_argb("default")]

    disguise = {"on": True, "title": "Bloc-notes", "level": "fort", "theme": "light"}
    assert webdriver.run_async(INVOKE, "set_disguise", disguise) == {"ok": None}
    wait_for(lambda: win.title() == "Bloc-notes", 5, "decoy title")
    assert has_colour(win.icon(), NOTEPAD_BAND) and not has_colour(win.icon(), KEY_FORT)
    wait_for(lambda: tray.pixmaps() == [icon_argb("notepad")], 5, "decoy tray icon")
    assert tray.prop("Title") == "Bloc-notes"

    # While disguised the level icon stays hidden behind the notepad.
    assert webdriver.run_async(INVOKE, "set_level_icon", {"level": "fort", "theme": "light"}) == {"ok": None}
    assert has_colour(win.icon(), NOTEPAD_BAND) and not has_colour(win.icon(), KEY_FORT)

    assert webdriver.run_async(INVOKE, "update_tray_labels", {"show": "Open", "quit": "Quit"}) == {"ok": None}
    wait_for(lambda: [label.replace("_", "") for _, label in tray.menu()] == ["Open", "Quit"], 5, "tray labels")


def test_close_hides_and_the_tray_shows_again(webdriver, watcher, home):
    webdriver.start()
    win = XWindow.find()
    tray = watcher.tray()
    assert [label.replace("_", "") for _, label in tray.menu()][:2] in (["Ouvrir Orvane", "Quitter"],
                                                                       ["Open Orvane", "Quit"])
    webdriver.run("window.keptAcrossHide = 42; window.orvane.window.getCurrent().close()")
    wait_for(lambda: not win.viewable(), 5, "the window to hide")
    time.sleep(1)
    assert not win.viewable()  # a first frame still on its way does not bring it back
    assert len(home.pids()) == 1  # hidden, not gone
    label = tray.menu()[0][1].replace("_", "")
    tray.click(label)
    wait_for(win.viewable, 5, "the window to show")
    assert webdriver.run("return window.keptAcrossHide") == 42  # same page, still alive
