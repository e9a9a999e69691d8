#!/usr/bin/env python3
"""The workspace benchmark in WebKitGTK: the program's own web view, started
by WebKitWebDriver with the automation flag as the real-program tests do, on
a vault of 10,000 entries made through the test driver. The figures, their
targets and the table come from measure.js, as in workspace.mjs (Chromium);
this side reads the web process's PSS before and after the unlock, and runs
the engine's floor of the bridge beside it (orvane-reply-floor, one round
after each of the program's): the round trip of an answer of the list's size
with no backend behind it, and its JSON.parse.

  ORVANE_BUILD=build xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \\
      /usr/bin/python3 bench/page/webkit.py [RUNS]

ORVANE_BENCH_ENTRIES sets the vault's size (default 10000), ORVANE_BENCH_UNLOCKS
the number of unlocks (default 3; the later ones find the first ones' freed
memory, so more of them measure a warmer unlock).
"""
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "app"))
from conftest import BUILD, DRIVER, FakeWatcher, Home, WebDriver  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
COUNT = int(os.environ.get("ORVANE_BENCH_ENTRIES", "10000"))
GROUPS = ["Work", "Home", "Finance", "Shopping", "Social", "Travel", "Games", "Servers", "School", "Health",
          "Family", "Media", "Dev", "Mail", "Archive"]
PINNED = ["Finance", "Dev"]
SPARE = "Spare"  # empty: collapsing it redraws every row and hides none
FAVOURITES = 40
QUERY = "bank"
NOMATCH = "#"
UNLOCKS = int(os.environ.get("ORVANE_BENCH_UNLOCKS", "3"))
PW = "correct horse"


class Driver:
    """orvane-driver on the user's folders: fills the vault before the program starts."""

    def __init__(self, env):
        self.proc = subprocess.Popen([str(DRIVER)], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        self.next = 1

    def send(self, request):
        request = {"id": self.next, **request}
        self.next += 1
        self.proc.stdin.write(json.dumps(request) + "\n")
        self.proc.stdin.flush()
        answer = json.loads(self.proc.stdout.readline())
        if "err" in answer:
            raise RuntimeError(f"{request.get('cmd')}: {answer['err']}")
        return answer.get("ok")

    def call(self, cmd, **args):
        return self.send({"cmd": cmd, "args": args})

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(30)


def fill(home, answer):
    """Fills the vault; writes the JSON text of its list to `answer`, for the engine's floor."""
    csv = home.base / "bench.csv"
    # The same vault as in Chromium: one generator for both.
    script = ("import('./tests/page/workspace-helpers.mjs').then((m) => "
              f"process.stdout.write(m.vaultCsv({COUNT}, {json.dumps(GROUPS)})))")
    csv.write_text(subprocess.run(["node", "--input-type=module", "-e", script], cwd=ROOT, check=True,
                                  capture_output=True, text=True).stdout)
    d = Driver(home.env)
    try:
        d.call("create_vault", masterPassword=PW, level="normal", withRecovery=False)
        for g in [*GROUPS, SPARE]:
            d.call("create_group", name=g)
        for g in PINNED:
            d.call("toggle_group_favorite", name=g)
        d.send({"dialog": str(csv)})
        assert d.call("import_csv") == COUNT
        entries = d.call("list_entries")
        for i in range(FAVOURITES):
            d.call("toggle_favorite", id=entries[i * COUNT // FAVOURITES]["id"])
        answer.write_text(json.dumps(d.call("list_entries"), ensure_ascii=False, separators=(",", ":")))
        d.call("lock_vault")
    finally:
        d.close()
        csv.unlink()


def descendants(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout.split()
    pairs = list(zip(map(int, out[::2]), map(int, out[1::2])))
    mine = {pid}
    grew = True
    while grew:
        grew = False
        for p, pp in pairs:
            if pp in mine and p not in mine:
                mine.add(p)
                grew = True
    return mine


def web_process_pss(root):
    """PSS in MiB of the web process under `root` (WebKitWebDriver)."""
    for pid in descendants(root):
        try:
            if pathlib.Path(f"/proc/{pid}/comm").read_text().strip().startswith("WebKitWebProces"):
                text = pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text()
                return pid, int(text.split("Pss:")[1].split()[0]) / 1024
        except (OSError, IndexError):
            continue
    raise RuntimeError("no web process found")


class Floor:
    """orvane-reply-floor: the engine's round trip of an answer of the list's size, with no backend."""

    def __init__(self, env, answer):
        self.proc = subprocess.Popen([str(BUILD / "bench" / "page" / "orvane-reply-floor"), str(answer)],
                                     env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.proc.stdout.readline().strip() == "ready", "the floor's page did not load"

    def round(self, times=5):
        self.proc.stdin.write(f"{times}\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(30)


def run(wd, call):
    """Runs `call` (an expression of window.orvaneBench giving a promise) and returns its value."""
    answer = wd.run_async("const done = arguments[arguments.length - 1];"
                          f"({call}).then((v) => done({{ v }}), (e) => done({{ e: String(e) }}));")
    if "e" in answer:
        raise RuntimeError(answer["e"])
    return answer["v"]


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    assert os.environ.get("DISPLAY") and os.environ.get("DBUS_SESSION_BUS_ADDRESS"), \
        "run under xvfb-run and dbus-run-session"
    FakeWatcher()
    home = Home(tempfile.mkdtemp(prefix="orv-bench-"))
    home.write_settings(autostart_initialized=True)
    load_before = os.getloadavg()
    wd = None
    floor = None
    try:
        answer = home.base / "answer.json"
        fill(home, answer)
        floor = Floor(home.env, answer)
        wd = WebDriver(home.env, home.cwd)
        wd.start()
        wd.request("POST", wd.s("/timeouts"), {"script": 600_000})
        wd.run((HERE / "measure.js").read_text() + "\nreturn true;")
        run(wd, "window.orvaneBench.until(() => !document.getElementById('screen-unlock').hidden, 'the unlock screen')")
        time.sleep(2)
        pid, before = web_process_pss(wd.proc.pid)
        unlocks = [run(wd, f"window.orvaneBench.unlock({json.dumps(PW)})") for _ in range(UNLOCKS)]
        time.sleep(2)
        _, after = web_process_pss(wd.proc.pid)
        rounds = []
        floors = []
        for i in range(runs + 1):
            args = json.dumps({"spare": SPARE, "query": QUERY, "nomatch": NOMATCH, "group": f"Bench {i}"})
            r = run(wd, f"window.orvaneBench.round({args})")
            f = floor.round()  # interleaved: the same load as the round
            if i:
                rounds.append(r)  # the first is a warm-up
                floors.append(f)
        lines = wd.run("return window.orvaneBench.table(arguments[0], arguments[1], arguments[2], arguments[3]);",
                       rounds, unlocks, QUERY, floors)
        print(f"WebKitGTK: {COUNT} entries ({len(GROUPS)} groups, {len(PINNED)} pinned, {FAVOURITES} favourites), "
              f"rounds {runs}, unlocks {UNLOCKS}, cores {os.cpu_count()}, "
              f"load before {' '.join(f'{x:.2f}' for x in load_before)}, "
              f"after {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
        for line in lines:
            print(line)
        grown = after - before
        print(f"web process PSS {before:.1f} MiB before the unlock, {after:.1f} MiB after: +{grown:.1f} MiB, "
              f"ratio {grown / 40:.2f} to 40 MiB  {'met' if grown <= 40 else 'MISSED'}")
    finally:
        if wd:
            wd.close()
        if floor:
            floor.close()
        home.cleanup()


if __name__ == "__main__":
    main()
