#!/usr/bin/env python3
"""Start-up benchmark of the real program, measured from outside only: the
program is launched as a user would (no automation, no hook) and watched
through the X server.

- window shown: from exec to the window "main" being viewable (xwininfo);
- first paint: from exec to the window's pixels no longer being one flat
  colour (a blank GTK window or an unpainted web view is uniform; the page
  draws its title bar and text);
- memory: proportional set size (PSS, /proc/PID/smaps_rollup) of the program
  and all its descendants (web and network processes), a while after the
  first paint.

Run under a display and a session bus:

  xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
      /usr/bin/python3 bench/host/startup.py [RUNS]

ORVANE_BUILD selects the build folder; ORVANE_BENCH_DETAIL=1 prints each
process's PSS; ORVANE_BENCH_SETTLE sets the seconds waited before measuring
memory (default 3).
"""
import os
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "app"))
from conftest import PROGRAM, FakeWatcher, Home  # noqa: E402

WINDOW_LINE = re.compile(r'\s*(0x[0-9a-f]+) .*\("orvane" "Notes\.Desktop\.App"\)\s+(\d+)x(\d+)')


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


def comm(pid):
    try:
        return pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return "?"


def other_webkit_processes(mine):
    """WebKit processes of other programs: they share library pages with ours
    and so lower our PSS; numbers taken beside them are too good."""
    count = 0
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit() and int(entry.name) not in mine and comm(int(entry.name)).startswith("WebKit"):
            count += 1
    return count


def find_viewable_window(pid):
    """The X id of the program's main window once it is viewable, else None."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        m = WINDOW_LINE.match(line)
        if not m or int(m.group(2)) < 200:
            continue
        wid = m.group(1)
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        if "IsViewable" not in info:
            continue
        prop = subprocess.run(["xprop", "-id", wid, "_NET_WM_PID"], capture_output=True, text=True).stdout
        found = re.search(r"= (\d+)", prop)
        if found and int(found.group(1)) == pid:
            return int(wid, 16)
    return None


def is_painted(display, xid):
    """Whether the window's pixels hold more than one colour (sampled on a grid)."""
    window = GdkX11.X11Window.foreign_new_for_display(display, xid)
    if window is None:
        return False
    w, h = window.get_width(), window.get_height()
    if w < 2 or h < 2:
        return False
    pixbuf = Gdk.pixbuf_get_from_window(window, 0, 0, w, h)
    if pixbuf is None:
        return False
    data, stride, n = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
    colours = set()
    for y in range(0, h, 4):
        row = y * stride
        for x in range(0, w, 4):
            i = row + x * n
            colours.add(bytes(data[i:i + 3]))
            if len(colours) > 1:
                return True
    return False


def poll(predicate, timeout, what, step=0.005):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


def one_run(display, watcher, settle):
    home = Home(tempfile.mkdtemp(prefix="orv-bench-"))
    home.write_settings(autostart_initialized=True)  # a later start, as most are
    home.env.pop("NO_AT_BRIDGE", None)  # the user's environment, not the tests'
    watcher.forget()
    try:
        start = time.monotonic()
        proc = subprocess.Popen([str(PROGRAM)], env=home.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        xid = poll(lambda: find_viewable_window(proc.pid), 15, "the window")
        shown = time.monotonic()
        poll(lambda: is_painted(display, xid), 15, "the first paint")
        painted = time.monotonic()
        time.sleep(settle)  # let the page settle before measuring memory
        procs = descendants(proc.pid)
        detail = [(comm(p), pss_kib(p) / 1024) for p in procs]
        others = other_webkit_processes(set(procs))
        proc.kill()
        proc.wait(10)
        return {
            "shown": (shown - start) * 1000,
            "painted": (painted - start) * 1000,
            "pss": sum(v for _, v in detail),
            "detail": detail,
            "others": others,
        }
    finally:
        home.cleanup()


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    settle = float(os.environ.get("ORVANE_BENCH_SETTLE", "3"))
    display = Gdk.Display.get_default()
    assert display is not None, "run under a display (xvfb-run)"
    assert PROGRAM.exists(), f"build {PROGRAM} first (ORVANE_BUILD selects the build folder)"
    watcher = FakeWatcher()
    results = []
    for i in range(runs):
        r = one_run(display, watcher, settle)
        results.append(r)
        line = f"run {i + 1}: shown {r['shown']:.0f} ms, painted {r['painted']:.0f} ms, PSS {r['pss']:.1f} MB"
        if os.environ.get("ORVANE_BENCH_DETAIL"):
            line += " (" + ", ".join(f"{name} {v:.1f}" for name, v in r["detail"]) + ")"
        if r["others"]:
            line += f" [{r['others']} other WebKit processes running: PSS too low]"
        print(line, flush=True)

    def med(key):
        return statistics.median(r[key] for r in results)

    by_name = {}
    for r in results:
        per = {}
        for name, v in r["detail"]:
            per[name] = per.get(name, 0) + v
        for name, v in per.items():
            by_name.setdefault(name, []).append(v)
    print(f"runs: {runs}, processes: {len(results[0]['detail'])}, load: {os.getloadavg()[0]:.1f}")
    print(f"launch to window shown: median {med('shown'):.0f} ms")
    print(f"launch to first paint:  median {med('painted'):.0f} ms (budget 500 ms, ratio {med('painted') / 500:.2f})")
    for name, values in by_name.items():
        print(f"  PSS {name:20} median {statistics.median(values):6.1f} MB")
    print(f"PSS of all processes:   median {med('pss'):.1f} MB (budget 180 MB, ratio {med('pss') / 180:.2f})")


if __name__ == "__main__":
    main()
