"""SIGKILL during every kind of write, at moments spread over the write's
length: a fresh driver must find exactly the old or the new content, and a
left-over temporary file must not stop the next write."""
import json
import time

import pytest

from bridge_client import Driver
from conftest import LONG
from write_kinds import KIND_IDS, KINDS, TALLY, copy_home, leftovers, make_template, view


@pytest.fixture(scope="module")
def template(tmp_path_factory):
    home = tmp_path_factory.mktemp("template")
    return home, make_template(home)


def kills_per_kind(config):
    asked = config.getoption("--kills")
    return asked if asked is not None else (1000 if LONG else 20)


def start_write(kind, template, home):
    source, ids = template
    copy_home(source, home)
    kind.prepare(home)
    d = Driver(home)
    kind.open(d)
    return d, kind.line(ids, home, 1)


def reference(kind, template, tmp_path):
    """The views before and after a complete write, and how long it took."""
    before_home, after_home = tmp_path / "ref-before", tmp_path / "ref-after"
    d, _ = start_write(kind, template, before_home)
    d.close()
    fresh = Driver(before_home)
    old = view(fresh, before_home)
    fresh.close()

    d, line = start_write(kind, template, after_home)
    started = time.monotonic()
    answer = d.raw(line)
    took = time.monotonic() - started
    assert "ok" in answer, answer
    d.close()
    fresh = Driver(after_home)
    new = view(fresh, after_home)
    fresh.close()
    assert old != new, "the write changed nothing the test can see"
    return old, new, took


@pytest.mark.parametrize("kind", KINDS, ids=KIND_IDS)
def test_a_killed_write_leaves_the_old_or_the_new_content(kind, template, tmp_path, request):
    old, new, took = reference(kind, template, tmp_path)
    count = kills_per_kind(request.config)
    seen = {"old": 0, "new": 0, "leftover": 0}
    for i in range(count):
        home = tmp_path / f"kill-{i}"
        d, line = start_write(kind, template, home)
        # Spread over the write's length and a little past it; the last kill
        # comes right after the answer.
        delay = took * 1.2 * (i + 0.5) / count
        d.proc.stdin.write(line + "\n")
        d.proc.stdin.flush()
        if i == count - 1:
            assert "ok" in json.loads(d.proc.stdout.readline())
        else:
            time.sleep(delay)
        d.proc.kill()
        d.proc.wait(timeout=60)
        # A write that answered before the kill must be on disk.
        answered = '"ok"' in d.proc.stdout.read() or i == count - 1
        left = leftovers(home)
        seen["leftover"] += bool(left)

        fresh = Driver(home)
        try:
            found = view(fresh, home)
            assert found in (old, new), f"kill {i} after {delay:.4f}s (left over: {left})"
            assert found == new or not answered, f"kill {i}: the answered write was lost"
            seen["old" if found == old else "new"] += 1
            changed = kind.then(fresh)
            assert changed(view(fresh, home)), f"the write after kill {i} did not take"
        finally:
            fresh.close()
        TALLY["kills"] += 1
    print(f"{kind.name}: {count} kills, {seen} (write took {took * 1000:.1f} ms)")
