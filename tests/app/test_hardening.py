"""The real program closed to other processes of its own user: started as
an ordinary user, a process of that user can neither read its memory nor
attach to it, its core limit is 0, and it still unlocks, copies and locks.
The driver, a test tool, stays open to the same probe. As root (CI) the
test makes an ordinary user of its own and runs everything as that user."""
import json
import os
import pathlib
import pwd
import shutil
import subprocess
import tempfile

from conftest import BUILD, DRIVER, PROGRAM

HERE = pathlib.Path(__file__).resolve().parent
PROBE_USER = "orvane-probe"


def probe_user():
    """(uid, gid) of an ordinary user: our own one when running as root."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid()
    try:
        entry = pwd.getpwnam(PROBE_USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", PROBE_USER],
                       check=True, capture_output=True)
        entry = pwd.getpwnam(PROBE_USER)
    return entry.pw_uid, entry.pw_gid


def give(path, uid, gid):
    for p in [path, *path.rglob("*")]:
        os.chown(p, uid, gid, follow_symlinks=False)


def test_the_program_is_closed_to_its_own_user_and_still_works(watcher):
    uid, gid = probe_user()
    assert uid != 0
    # Everything the user needs lives in a folder of its own: the build and
    # the test folders may sit below folders it cannot enter.
    base = pathlib.Path(tempfile.mkdtemp(prefix="orv-hard-"))
    try:
        for name in ("bin", "probe", "home", "data", "config", "rt"):
            (base / name).mkdir()
        shutil.copy2(PROGRAM, base / "bin" / "orvane")
        shutil.copy2(DRIVER, base / "bin" / "orvane-driver")
        for name in ("conftest.py", "hardening_probe.py"):
            shutil.copy2(HERE / name, base / "probe" / name)
        # The fixtures read the product's identity from the build folder.
        shutil.copy2(BUILD / "product.json", base / "bin" / "product.json")
        env = {
            "PATH": "/usr/bin:/bin", "DISPLAY": os.environ["DISPLAY"], "LANG": "C.UTF-8",
            "HOME": str(base / "home"), "XDG_DATA_HOME": str(base / "data"),
            "XDG_CONFIG_HOME": str(base / "config"), "XDG_RUNTIME_DIR": str(base / "rt"),
            "NO_AT_BRIDGE": "1", "PYTHONDONTWRITEBYTECODE": "1", "ORVANE_BUILD": str(base / "bin"),
        }
        if os.environ.get("XAUTHORITY"):
            shutil.copy2(os.environ["XAUTHORITY"], base / "xauth")
            env["XAUTHORITY"] = str(base / "xauth")
        os.chmod(base / "rt", 0o700)
        give(base, uid, gid)
        as_user = [] if os.geteuid() != 0 else [
            "setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups", "--"]
        # A session bus of the user's own: the caller's is closed to another user.
        run = subprocess.run([*as_user, "dbus-run-session", "--", "/usr/bin/python3",
                              str(base / "probe" / "hardening_probe.py"),
                              str(base / "bin" / "orvane"), str(base / "bin" / "orvane-driver")],
                             env=env, cwd=base, capture_output=True, text=True, timeout=300)
        assert run.returncode == 0, run.stderr
        report = json.loads(run.stdout.strip().splitlines()[-1])
    finally:
        shutil.rmtree(base, ignore_errors=True)

    assert report["uid"] == uid
    program, driver = report["program"], report["driver"]
    assert program["uid"] == uid and driver["uid"] == uid  # the same user on both sides
    assert program["mem"] is False
    assert program["ptrace"] == os.strerror(1)  # EPERM
    assert program["core"] == ["0", "0"]
    # The same probe reaches the driver, so a refusal above is the program's doing.
    assert driver["mem"] is True and driver["ptrace"] is True

    create, lock, unlock, copy, lock_again, unlocked = report["steps"]
    assert [create, lock, unlock, copy, lock_again] == [{"ok": None}] * 5
    assert unlocked == {"ok": False}
    assert report["copied"] is True
