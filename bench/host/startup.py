#!/usr/bin/env python3
"""Start-up benchmark of the real program beside the engine's floor (a bare
WebKitGTK window, bench/host/floor.cpp), the same floor showing the
program's own page ("page floor": what the page alone costs the engine), the
page floor with its first screen shown ("screen floor": what showing the
program's first screen costs the engine, none of the page's code run) and,
when installed, KeePassXC as a peer, run interleaved in one session and
measured from outside only: each is launched as a user would (no
automation, no hook) and watched through the X server. The program and both
floors bring their window up the same way, at the page's first painted frame.

- window shown: from exec to the window being viewable (xwininfo);
- first paint: from exec to the window's pixels no longer being one flat
  colour (a blank GTK window or an unpainted web view is uniform; the page
  draws its title bar and text);
- memory: proportional set size (PSS, /proc/PID/smaps_rollup) of the process
  and all its descendants (web and network processes), a while after the
  first paint, and their anonymous memory: PSS falls when other programs'
  WebKit processes share its library pages, anonymous memory does not.

Run under a display and a session bus, as root (see the README):

  xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
      /usr/bin/python3 bench/host/startup.py [RUNS]

ORVANE_BUILD selects the build folder; ORVANE_BENCH_DETAIL=1 prints each
process's PSS; ORVANE_BENCH_SETTLE sets the seconds waited before measuring
memory (default 3); ORVANE_BENCH_SMAPS=DIR keeps each process's smaps of the
last run there; ORVANE_BENCH_BASE=DIR also runs the program of another build
folder, as "base", in each round before this one's (an A/B of two builds).
"""
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "app"))
sys.path.insert(0, str(ROOT / "bench" / "host"))
from conftest import BUILD, PROGRAM, FakeWatcher, Home  # noqa: E402
from xwatch import Watch  # noqa: E402

FLOOR = BUILD / "bench" / "host" / "orvane-floor"
PAGE = ROOT / "ui" / "index.html"
PSS_TARGET = 1.05  # the program's PSS to the floor's


class Subject:
    def __init__(self, name, argv, window_class, prepare=None):
        self.name, self.argv, self.prepare = name, argv, prepare
        self.window_class = window_class
        self.results = []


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


def rollup_kib(pid, field="Pss"):
    try:
        for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith(field + ":"):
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


def poll(predicate, timeout, what, step=0.002):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    raise AssertionError(f"timed out waiting for {what}")


def keep_smaps(subject, procs, folder):
    folder.mkdir(parents=True, exist_ok=True)
    for p in procs:
        try:
            (folder / f"{subject.name}-{comm(p)}-{p}.smaps").write_text(pathlib.Path(f"/proc/{p}/smaps").read_text())
        except OSError:
            pass


def one_run(subject, display, watch, watcher, settle, smaps):
    home = Home(tempfile.mkdtemp(prefix="orv-bench-"))
    home.env.pop("NO_AT_BRIDGE", None)  # the user's environment, not the tests'
    if subject.prepare:
        subject.prepare(home)
    watcher.forget()
    try:
        start = time.monotonic()
        proc = subprocess.Popen(subject.argv, env=home.env, cwd=home.cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        xid, size = poll(lambda: watch.viewable_window(subject.window_class, proc.pid), 60,
                         f"the window of {subject.name}")
        shown = time.monotonic()
        poll(lambda: is_painted(display, xid), 15, f"the first paint of {subject.name}")
        painted = time.monotonic()
        time.sleep(settle)  # let the page settle before measuring memory
        procs = descendants(proc.pid)
        detail = [(comm(p), rollup_kib(p) / 1024) for p in procs]
        anon = sum(rollup_kib(p, "Anonymous") for p in procs) / 1024
        if smaps:
            keep_smaps(subject, procs, pathlib.Path(smaps))
        others = other_webkit_processes(set(procs))
        for p in reversed(procs):
            try:
                os.kill(p, 9)
            except ProcessLookupError:
                pass
        proc.wait(10)
        return {
            "shown": (shown - start) * 1000,
            "painted": (painted - start) * 1000,
            "pss": sum(v for _, v in detail),
            "anon": anon,
            "detail": detail,
            "others": others,
            "size": size,
        }
    finally:
        home.cleanup()
        shutil.rmtree(home.base, ignore_errors=True)


def med(subject, key):
    return statistics.median(r[key] for r in subject.results)


def print_table(program, floor, page_floor, screen_floor, peer, base):
    cols = ([base] if base else []) + [program, floor, page_floor, screen_floor] + ([peer] if peer else [])
    head = f"{'':24}" + "".join(f"{s.name:>13}" for s in cols) + f"{'ratio':>10}{'target':>10}{'to page':>10}"
    print(head)
    for key, label, unit, target in (("shown", "window shown", "ms", None),
                                     ("painted", "first paint", "ms", 1.15),
                                     ("pss", "PSS, all processes", "MB", PSS_TARGET),
                                     ("anon", "anonymous, all", "MB", None)):
        row = f"{label + ' (' + unit + ')':24}" + "".join(f"{med(s, key):13.1f}" for s in cols)
        ratio = med(program, key) / med(floor, key)
        row += f"{ratio:10.2f}" + (f"{'<= ' + str(target):>10}" if target else f"{'':10}")
        row += f"{med(program, key) / med(page_floor, key):10.2f}"
        if target:
            row += "  met" if ratio <= target else "  NOT met"
        print(row)
    # PSS shared with another developer's WebKit processes is too low: the same medians over the runs that
    # had the machine's WebKit to themselves, when each subject had some.
    alone = {s.name: [r["pss"] for r in s.results if not r["others"]] for s in cols}
    if all(alone.values()):
        ratio = statistics.median(alone[program.name]) / statistics.median(alone[floor.name])
        row = f"{'PSS, runs alone (MB)':24}" + "".join(f"{statistics.median(alone[s.name]):13.1f}" for s in cols)
        row += f"{ratio:10.2f}{'<= ' + str(PSS_TARGET):>10}"
        row += f"{statistics.median(alone[program.name]) / statistics.median(alone[page_floor.name]):10.2f}"
        row += ("  met" if ratio <= PSS_TARGET else "  NOT met") + " (runs: " + ", ".join(
            f"{len(alone[s.name])}" for s in cols) + ")"
        print(row)
    for key, label, target in (("painted", "first paint", 1.15), ("pss", "PSS, all processes", PSS_TARGET)):
        ratio = med(screen_floor, key) / med(floor, key)
        print(f"screen floor's {label}: {ratio:.3f}x the floor's, "
              f"{'within' if ratio <= target else 'above'} the program's limit of {target}x")
    gap = statistics.median(r["painted"] - r["shown"] for r in program.results)
    print(f"{'blank (paint - shown)':24}" + "".join(
        f"{statistics.median(r['painted'] - r['shown'] for r in s.results):13.1f}" for s in cols) + " ms")
    print(f"program's window shown and first paint {'the same moment' if gap < 34 else 'apart'}"
          f" (median gap {gap:.0f} ms; two frames or less counts as the same)")
    for s in cols:
        by_name = {}
        for r in s.results:
            per = {}
            for name, v in r["detail"]:
                per[name] = per.get(name, 0) + v
            for name, v in per.items():
                by_name.setdefault(name, []).append(v)
        print(f"  {s.name}: " + ", ".join(f"{n} {statistics.median(v):.1f} MB" for n, v in by_name.items()))


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    settle = float(os.environ.get("ORVANE_BENCH_SETTLE", "3"))
    display = Gdk.Display.get_default()
    assert display is not None, "run under a display (xvfb-run)"
    assert PROGRAM.exists() and FLOOR.exists(), f"build {PROGRAM} and {FLOOR} first (ORVANE_BUILD selects the build folder)"
    if os.geteuid() != 0:
        print("not root: the program's PSS cannot be read (it is not dumpable)", file=sys.stderr)
    watcher = FakeWatcher()
    watch = Watch()

    program = Subject("program", [str(PROGRAM)], "Notes.Desktop.App",
                      lambda home: home.write_settings(autostart_initialized=True))  # a later start, as most are
    floor = Subject("floor", None, "Orvane-floor")
    page_floor = Subject("page floor", None, "Orvane-floor")
    # A new home has no vault: the program shows its create screen.
    screen_floor = Subject("screen floor", None, "Orvane-floor")
    keepassxc = shutil.which("keepassxc")
    peer = Subject("keepassxc", [keepassxc], "KeePassXC") if keepassxc else None
    other = os.environ.get("ORVANE_BENCH_BASE")
    base = Subject("base", [str(pathlib.Path(other).resolve() / PROGRAM.relative_to(BUILD))], "Notes.Desktop.App",
                   program.prepare) if other else None
    floor_page = {floor: [str(PAGE.stat().st_size)], page_floor: ["--page"], screen_floor: ["--page", "screen-create"]}
    for i in range(runs):
        for s in ([base] if base else []) + [program, floor, page_floor, screen_floor] + ([peer] if peer else []):
            # The program's window size (seen in this run) and the page's size in bytes, or the page itself.
            if s in floor_page:
                w, h = (base or program).results[0]["size"]
                s.argv = [str(FLOOR), str(w), str(h), *floor_page[s]]
            smaps = os.environ.get("ORVANE_BENCH_SMAPS") if i == runs - 1 else None
            r = one_run(s, display, watch, watcher, settle, smaps)
            s.results.append(r)
            line = (f"run {i + 1} {s.name:10}: shown {r['shown']:5.0f} ms, painted {r['painted']:5.0f} ms, PSS {r['pss']:6.1f} MB"
                    f", anonymous {r['anon']:5.1f} MB")
            if os.environ.get("ORVANE_BENCH_DETAIL"):
                line += " (" + ", ".join(f"{name} {v:.1f}" for name, v in r["detail"]) + ")"
            if r["others"]:
                line += f" [{r['others']} other WebKit processes running: PSS too low]"
            print(line, flush=True)
    print(f"runs: {runs} of each, interleaved; load: {os.getloadavg()[0]:.1f}; medians")
    print_table(program, floor, page_floor, screen_floor, peer, base)


if __name__ == "__main__":
    main()
