"""Run as the program's own user by test_hardening.py: starts the program
(through WebKitWebDriver) and the driver as its descendants, tries what a
process of the same user could do to each, drives the program, and prints
one JSON object with what it found."""
import ctypes
import json
import os
import pathlib
import signal
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from conftest import WebDriver, wait_for, xclip  # noqa: E402

PTRACE_ATTACH, PTRACE_DETACH, WALL = 16, 17, 0x40000000
libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]


def stat_fields(pid):
    text = pathlib.Path(f"/proc/{pid}/stat").read_text()
    comm = text[text.index("(") + 1:text.rindex(")")]
    return comm, int(text[text.rindex(")") + 2:].split()[1])


def descendant(root, comm):
    """The first process named `comm` below `root`."""
    def look():
        parents = {}
        for entry in pathlib.Path("/proc").iterdir():
            if entry.name.isdigit():
                try:
                    parents[int(entry.name)] = stat_fields(entry.name)
                except (OSError, ValueError):
                    pass
        for pid, (name, _) in parents.items():
            up = pid
            while up in parents and up != root:
                up = parents[up][1]
            if up == root and name == comm:
                return pid
        return None
    return wait_for(look, 15, f"{comm} below {root}")


def probe(pid):
    """What this process, of the same user, can do to `pid`."""
    found = {}
    try:
        with open(f"/proc/{pid}/maps") as maps:
            first = maps.readline().split()[0]
        with open(f"/proc/{pid}/mem", "rb") as mem:
            mem.seek(int(first.split("-")[0], 16))
            found["mem"] = len(mem.read(16)) == 16
    except PermissionError:
        found["mem"] = False
    if libc.ptrace(PTRACE_ATTACH, pid, None, None) == 0:
        os.waitpid(pid, WALL)
        libc.ptrace(PTRACE_DETACH, pid, None, None)
        # The attach's SIGSTOP may have stopped the whole group through another
        # thread; detaching the main thread alone would leave it stopped.
        os.kill(pid, signal.SIGCONT)
        found["ptrace"] = True
    else:
        found["ptrace"] = os.strerror(ctypes.get_errno())
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("Uid:"):
            found["uid"] = int(line.split()[1])
    for line in pathlib.Path(f"/proc/{pid}/limits").read_text().splitlines():
        if line.startswith("Max core file size"):
            found["core"] = line.split()[4:6]
    return found


def main():
    program, driver = sys.argv[1], sys.argv[2]
    report = {"uid": os.getuid()}
    wd = WebDriver(dict(os.environ))
    try:
        wd.start(binary=program)
        report["program"] = probe(descendant(wd.proc.pid, "orvane"))
        password = "p\u00e4ss \U0001F511"
        steps = [
            wd.invoke("create_vault", {"masterPassword": "correct horse battery", "level": "normal",
                                       "withRecovery": False}),
            wd.invoke("lock_vault"),
            wd.invoke("unlock_vault", {"masterPassword": "correct horse battery"}),
        ]
        entry = wd.invoke("add_entry", {"input": {"name": "site", "username": "u", "password": password,
                                                  "url": "", "note": ""}})
        steps.append(wd.invoke("copy_password", {"id": entry.get("ok")}))
        report["copied"] = xclip() == password
        steps += [wd.invoke("lock_vault"), wd.invoke("is_unlocked")]
        report["steps"] = steps
    finally:
        wd.close()
    tool = subprocess.Popen([driver], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    try:
        report["driver"] = probe(tool.pid)
    finally:
        tool.stdin.close()
        tool.wait(10)
    print(json.dumps(report))


if __name__ == "__main__":
    main()
