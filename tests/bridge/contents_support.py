"""An open vault for the contents tests: created once per module, copied into
each test's home and unlocked there, so each test pays one key derivation."""
import shutil
import time

import pytest

from conftest import Driver

PASSWORD = "correct horse battery"
VAULT_NAME = "notes.dat"
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


@pytest.fixture(scope="module")
def vault_template(tmp_path_factory):
    home = tmp_path_factory.mktemp("template")
    d = Driver(home)
    assert d.ok("create_vault", masterPassword=PASSWORD, level="normal", withRecovery=False) is None
    assert d.close() == 0
    return d.data_dir / VAULT_NAME


def open_vault(make_driver, vault_template, extra_env=None):
    d = make_driver(extra_env)
    d.data_dir.mkdir(parents=True, exist_ok=True)
    shutil.copy(vault_template, d.data_dir / VAULT_NAME)
    assert d.ok("unlock_vault", masterPassword=PASSWORD) is None
    return d


@pytest.fixture
def vault(make_driver, vault_template):
    """A driver with the (empty) vault open."""
    return open_vault(make_driver, vault_template)


class Clock:
    """The driver's wall clock, set from the test through libfaketime; it runs
    on from each time set, or stands still there when `frozen`."""

    def __init__(self, path, frozen=False, start=1_600_000_000):
        self.path = path
        self.start = "" if frozen else "@"
        self.set(start)

    def set(self, seconds):
        self.path.write_text(f"{self.start}{time.strftime('%Y-%m-%d %H:%M:%S', time.gmtime(seconds))}\n")
        self.now = seconds

    def env(self):
        return {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME_TIMESTAMP_FILE": str(self.path),
                "FAKETIME_NO_CACHE": "1", "TZ": "UTC"}

    def near(self, value, slack=10):
        # libfaketime may land a second short of the time set.
        return self.now - 1 <= value < self.now + slack


@pytest.fixture
def clock(tmp_path):
    return Clock(tmp_path / "faketime.rc")


@pytest.fixture
def timed_vault(make_driver, vault_template, clock):
    """An open vault whose driver reads the time from `clock`."""
    return open_vault(make_driver, vault_template, clock.env())


@pytest.fixture
def locked(make_driver, vault_template):
    """A driver whose vault file exists but is not open."""
    d = make_driver()
    d.data_dir.mkdir(parents=True)
    shutil.copy(vault_template, d.data_dir / VAULT_NAME)
    return d


def vault_bytes(d):
    return (d.data_dir / VAULT_NAME).read_bytes()


def block_writes(d):
    """A directory where the temporary file must go makes every write fail."""
    (d.data_dir / (VAULT_NAME + ".tmp")).mkdir()


def entry_input(name, password="pw", **extra):
    return {"name": name, "username": "u-" + name, "password": password, "url": "https://" + name,
            "note": "", **extra}


def add(d, name, password="pw", **extra):
    return d.ok("add_entry", input=entry_input(name, password, **extra))
