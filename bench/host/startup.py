#!/usr/bin/env python3
"""Start-up benchmark of the real program: time from launch to the page's
first paint, and the proportional set size (PSS) of all its processes once
the page is shown. Run under a display and a session bus:

  xvfb-run -a dbus-run-session -- /usr/bin/python3 bench/host/startup.py [RUNS]
"""
import os
import pathlib
import statistics
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "app"))
from conftest import FakeWatcher, Home, WebDriver, wait_for  # noqa: E402

FIRST_PAINT = """
const p = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint")
    || performance.getEntriesByType("paint")[0];
return p ? performance.timeOrigin + p.startTime : null;
"""


def descendants(pid):
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                ppid = int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry.name))
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(children.get(p, []))
    return out


def pss_kib(pid):
    try:
        for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def one_run(watcher):
    home = Home(tempfile.mkdtemp(prefix="orv-bench-"))
    wd = WebDriver(home.env)
    try:
        start = time.time() * 1000
        wd.start()
        painted = wait_for(lambda: wd.run(FIRST_PAINT), 15, "the first paint")
        pid = wait_for(lambda: home.pids(), 5, "the program")[0]
        time.sleep(2)  # let the page settle before measuring memory
        procs = descendants(pid)
        pss = sum(pss_kib(p) for p in procs) / 1024
        if os.environ.get("ORVANE_BENCH_DETAIL"):
            for p in procs:
                name = pathlib.Path(f"/proc/{p}/comm").read_text().strip()
                print(f"  {name:24} {pss_kib(p) / 1024:7.1f} MB")
        return painted - start, pss, len(procs)
    finally:
        wd.close()
        home.cleanup()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    watcher = FakeWatcher()
    results = [one_run(watcher) for _ in range(runs)]
    paint = statistics.median(r[0] for r in results)
    pss = statistics.median(r[1] for r in results)
    print(f"runs: {runs}, processes: {results[0][2]}")
    print(f"launch to first paint: median {paint:.0f} ms (budget 500 ms, ratio {paint / 500:.2f})")
    print(f"PSS of all processes:  median {pss:.1f} MB (budget 180 MB, ratio {pss / 180:.2f})")


if __name__ == "__main__":
    os.environ.setdefault("NO_AT_BRIDGE", "1")
    main()
