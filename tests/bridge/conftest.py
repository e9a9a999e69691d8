"""Talks to orvane-driver: one JSON request per line in, one answer per line out."""
import json
import os
import pathlib
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("ORVANE_BUILD", ROOT / "build"))
DRIVER = BUILD / "src" / "app" / "orvane-driver"
# The product's identity as the build configured it.
PRODUCT = json.loads((BUILD / "product.json").read_text(encoding="utf-8"))
IDENTIFIER = PRODUCT["identifier"]


class Driver:
    def __init__(self, home, extra_env=None, prefix=()):
        self.home = pathlib.Path(home)
        self.data_home = self.home / "data"
        self.config_home = self.home / "config"
        env = dict(os.environ)
        env.update({
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CONFIG_HOME": str(self.config_home),
        })
        env.update(extra_env or {})
        self.proc = subprocess.Popen(
            [*prefix, str(DRIVER)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            env=env, text=True, encoding="utf-8", bufsize=1)
        self.next_id = 0

    @property
    def data_dir(self):
        return self.data_home / IDENTIFIER

    def raw(self, line):
        """Sends one raw line and returns the parsed answer line."""
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline()
        assert answer, "driver closed its output"
        return json.loads(answer)

    def send(self, obj):
        return self.raw(json.dumps(obj, ensure_ascii=False))

    def call(self, cmd, args=None, **kw):
        """Runs one command and returns the answer object ({"ok": v} or {"err": t})."""
        self.next_id += 1
        req = {"id": self.next_id, "cmd": cmd, "args": kw if args is None else args}
        answer = self.send(req)
        assert answer.pop("id") == self.next_id
        return answer

    def ok(self, cmd, args=None, **kw):
        answer = self.call(cmd, args, **kw)
        assert "ok" in answer, answer
        return answer["ok"]

    def err(self, cmd, args=None, **kw):
        answer = self.call(cmd, args, **kw)
        assert "err" in answer, answer
        return answer["err"]

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(timeout=60)
        return self.proc.returncode


@pytest.fixture
def make_driver(tmp_path):
    """Starts drivers on one home folder (a restart keeps the files)."""
    started = []

    def start(extra_env=None, prefix=()):
        d = Driver(tmp_path, extra_env, prefix)
        started.append(d)
        return d

    yield start
    for d in started:
        d.close()


@pytest.fixture
def driver(make_driver):
    return make_driver()
