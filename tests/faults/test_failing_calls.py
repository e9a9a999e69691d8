"""Every I/O call of every kind of write failed in turn, with each errno a
full or broken disk gives: a failed write call before the new file is in place
answers an error key; any error leaves the files on disk and the store in
memory as they were, any success gives the complete new content; and the next
write works."""
import errno
import os
import re
import signal
import time

import pytest

from bridge_client import BUILD, Driver
from write_kinds import KIND_IDS, KINDS, TALLY, copy_home, in_memory, make_template, view

LIBRARY = BUILD / "tests" / "faults" / "liborvane_fail_calls.so"
ERRNOS = [errno.ENOSPC, errno.EIO, errno.EDQUOT, errno.EACCES]
# CI fails each call once, the errnos taken in turn so each kind of write meets
# them all; ORVANE_FAULTS_LONG=1 fails every call with every errno.
LONG = os.environ.get("ORVANE_FAULTS_LONG") == "1"


def errnos_for(index):
    return ERRNOS if LONG else [ERRNOS[index % len(ERRNOS)]]
CALL = re.compile(r"^(\d+) (\S+) (.*?)( FAILED)?$")
COMMITS = ("rename", "renameat", "renameat2")


@pytest.fixture(scope="module")
def template(tmp_path_factory):
    home = tmp_path_factory.mktemp("template")
    return home, make_template(home)


class Run:
    """One driver with the library preloaded, its stores open, armed for the write."""

    def __init__(self, kind, template, home, fail_at=0, err=errno.EIO):
        source, ids = template
        copy_home(source, home)
        kind.prepare(home)
        self.home = home
        self.report = home.with_name(home.name + ".log")
        self.d = Driver(home, {"LD_PRELOAD": str(LIBRARY), "ORVANE_FAIL_UNDER": str(home),
                               "ORVANE_FAIL_REPORT": str(self.report), "ORVANE_FAIL_AT": str(fail_at),
                               "ORVANE_FAIL_ERRNO": str(err)})
        kind.open(self.d)
        self.before_mem = in_memory(view(self.d, home))
        self.files = files_of(home)
        self.line = kind.line(ids, home, 10_000)
        os.kill(self.d.proc.pid, signal.SIGUSR1)
        deadline = time.monotonic() + 30
        while "armed" not in self.log_text():
            assert time.monotonic() < deadline, "the preload library did not arm"
            time.sleep(0.002)

    def log_text(self):
        return self.report.read_text() if self.report.exists() else ""

    def calls(self):
        return [CALL.match(line).groups() for line in self.log_text().splitlines() if CALL.match(line)]

    def write(self):
        answer = self.d.raw(self.line)
        assert answer.pop("id") == 10_000
        return answer


def files_of(home):
    return {p: p.read_bytes() for p in home.rglob("*") if p.is_file() and not p.name.endswith(".tmp")}


def counted(kind, template, tmp_path):
    """The calls of one complete write, where it commits, and the view after it."""
    run = Run(kind, template, tmp_path / "count")
    answer = run.write()
    assert "ok" in answer, answer
    calls = run.calls()
    after_mem = in_memory(view(run.d, run.home))
    run.d.close()
    assert calls, "the write made no I/O call the library saw"
    commit = next(int(n) for n, call, what, _ in calls if call in COMMITS and not what.endswith(".tmp"))
    return calls, commit, after_mem


@pytest.mark.parametrize("kind", KINDS, ids=KIND_IDS)
def test_each_failed_call_leaves_the_old_content(kind, template, tmp_path):
    calls, commit, after_mem = counted(kind, template, tmp_path)
    outcomes = {"err": 0, "ok": 0}
    for index, (n, call, what, _) in enumerate(calls):
        for err in errnos_for(index):
            home = tmp_path / f"fail-{n}-{err}"
            run = Run(kind, template, home, int(n), err)
            where = f"call {n} ({call} {what}) failed with {errno.errorcode[err]}"
            answer = run.write()
            failed = [c for c in run.calls() if c[3]]
            assert [(c[0], c[1]) for c in failed] == [(n, call)], f"{where}: the calls differ from the count"
            d = run.d
            # A failed read may leave a write with the defaults, but a failed
            # write call before the new file is in place must be an error.
            if int(n) <= commit and not call.endswith(":r"):
                assert "err" in answer, f"{where}: {answer}"
            if "err" in answer:
                assert answer["err"].startswith("e."), f"{where}: {answer}"
                assert in_memory(view(d, home)) == run.before_mem, where
                now = files_of(home)
                assert {p: now.get(p) for p in run.files} == run.files, f"{where}: a file changed"
            else:
                assert in_memory(view(d, home)) == after_mem, where
            outcomes["err" if "err" in answer else "ok"] += 1

            changed = kind.then(d)
            assert changed(view(d, home)), f"{where}: the next write did not take"
            d.close()
            fresh = Driver(home)
            assert changed(view(fresh, home)), f"{where}: the next write is not on disk"
            fresh.close()
            TALLY["failed calls"] += 1
    print(f"{kind.name}: {len(calls)} calls (commit at {commit}) x {len(errnos_for(0))} errno(s), {outcomes}")
