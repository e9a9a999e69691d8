"""Exporting a backup copy of the vault file and restoring the vault from one."""
import json
import os
import subprocess

import pytest

PW = "backup password"


@pytest.fixture
def opened(driver):
    assert driver.ok("create_vault", masterPassword=PW, level="normal", withRecovery=False) is None
    return driver


def vault_bytes(d):
    return (d.data_dir / "notes.dat").read_bytes()


def test_export_without_a_vault_shows_no_dialog(driver, tmp_path):
    target = tmp_path / "copy.orvane"
    assert driver.send({"dialog": str(target)}) == {"ok": None}
    assert driver.err("export_vault") == "e.notFound"
    # The queued answer is still there for the next dialog.
    assert driver.ok("create_vault", masterPassword=PW, level="normal", withRecovery=False) is None
    assert driver.ok("export_vault") is True
    assert target.read_bytes() == vault_bytes(driver)


def test_export_cancelled_copied_and_failed(opened, tmp_path):
    assert opened.ok("export_vault") is False  # nothing queued: cancelled
    assert opened.send({"dialog": None}) == {"ok": None}
    assert opened.ok("export_vault") is False
    target = tmp_path / "backup.orvane"
    target.write_bytes(b"older backup")
    opened.send({"dialog": str(target)})
    assert opened.ok("export_vault") is True
    assert target.read_bytes() == vault_bytes(opened)
    opened.send({"dialog": str(tmp_path / "missing" / "folder" / "b.orvane")})
    assert opened.err("export_vault") == "e.copyFailed"
    assert opened.ok("is_unlocked") is True


def test_restore_cancelled_keeps_the_vault_open(opened):
    assert opened.ok("restore_vault") is False
    assert opened.ok("is_unlocked") is True


def bad_base64(doc):
    doc = dict(doc)
    doc["pw_salt"] = doc["pw_salt"].rstrip("=")
    return json.dumps(doc).encode()


@pytest.mark.parametrize("make", [
    lambda doc: b'{"version": 3}',
    lambda doc: b"not json at all",
    lambda doc: b'{"version": 2}',
    lambda doc: b'{"version": 1, "salt": "AAAA"}',
    bad_base64,
    lambda doc: json.dumps(doc).encode() + b" trailing",
])
def test_restore_refuses_a_bad_backup(opened, tmp_path, make):
    before = vault_bytes(opened)
    backup = tmp_path / "bad.orvane"
    backup.write_bytes(make(json.loads(before)))
    opened.send({"dialog": str(backup)})
    assert opened.err("restore_vault") == "e.badBackup"
    assert vault_bytes(opened) == before
    assert opened.ok("is_unlocked") is True


def test_restore_of_an_unreadable_file(opened, tmp_path):
    opened.send({"dialog": str(tmp_path / "absent.orvane")})
    assert opened.err("restore_vault") == "e.internal"
    assert opened.ok("is_unlocked") is True


def test_restore_replaces_and_locks(opened, tmp_path):
    backup = tmp_path / "b.orvane"
    opened.send({"dialog": str(backup)})
    assert opened.ok("export_vault") is True
    assert opened.ok("change_master_password", current=PW, new="newer") is None
    assert vault_bytes(opened) != backup.read_bytes()

    opened.send({"dialog": str(backup)})
    assert opened.ok("restore_vault") is True
    assert opened.ok("is_unlocked") is False
    assert vault_bytes(opened) == backup.read_bytes()
    assert opened.err("unlock_vault", masterPassword="newer") == "e.wrongPassword"
    assert opened.ok("unlock_vault", masterPassword=PW) is None


def test_a_failed_restore_write_changes_nothing(opened, tmp_path):
    backup = tmp_path / "b.orvane"
    backup.write_bytes(vault_bytes(opened))
    assert opened.ok("setup_recovery")
    before = vault_bytes(opened)
    (opened.data_dir / "notes.dat.tmp").mkdir()
    opened.send({"dialog": str(backup)})
    assert opened.err("restore_vault") == "e.internal"
    assert vault_bytes(opened) == before
    assert opened.ok("is_unlocked") is True
    assert opened.ok("has_recovery") is True


def test_restore_into_a_fresh_home_creates_the_folder(driver, tmp_path):
    backup = tmp_path / "b.orvane"
    backup.write_bytes(b'{"version": 1, "level": "fort", "kdf_mem_kib": 64, "kdf_iterations": 1, '
                       b'"kdf_parallelism": 1, "salt": "AAAAAAAAAAA=", "nonce": "", "ciphertext": ""}')
    driver.send({"dialog": str(backup)})
    assert driver.ok("restore_vault") is True
    assert vault_bytes(driver) == backup.read_bytes()
    assert driver.ok("vault_level") == "fort"


@pytest.fixture
def small_disk(tmp_path):
    """A 512 KiB tmpfs of our own, so that a full disk is real."""
    if os.geteuid() != 0:
        pytest.skip("mounting a small tmpfs needs root; this test runs where the tests run as root (CI)")
    mount = tmp_path / "small"
    mount.mkdir()
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k,mode=0700", "tmpfs", str(mount)],
                          capture_output=True, text=True)
    assert done.returncode == 0, "mount of a tmpfs failed: " + done.stderr
    yield mount
    subprocess.run(["umount", "-l", str(mount)], check=False)


def fill_up(folder):
    """Writes a filler file until the disk is full."""
    with open(folder / "filler", "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError as e:
            assert e.errno == 28, e  # ENOSPC


def test_export_on_a_full_disk_keeps_the_old_backup_and_leaves_nothing(opened, small_disk):
    # A vault larger than the old backup: a copy that truncated first would
    # leave a fragment of the new one in its place.
    opened.ok("add_entry", input={"name": "big", "username": "", "password": "p", "url": "",
                                  "note": os.urandom(70_000).hex()})
    assert len(vault_bytes(opened)) > 180_000
    old = small_disk / "backup.orvane"
    old.write_bytes(os.urandom(100 * 1024))
    kept = old.read_bytes()
    fill_up(small_disk)

    opened.send({"dialog": str(old)})
    assert opened.err("export_vault") == "e.copyFailed"
    assert old.read_bytes() == kept
    opened.send({"dialog": str(small_disk / "new.orvane")})
    assert opened.err("export_vault") == "e.copyFailed"
    assert sorted(p.name for p in small_disk.iterdir()) == ["backup.orvane", "filler"]

    # With room again the same export replaces the old backup whole.
    (small_disk / "filler").unlink()
    opened.send({"dialog": str(old)})
    assert opened.ok("export_vault") is True
    assert old.read_bytes() == vault_bytes(opened)
    assert sorted(p.name for p in small_disk.iterdir()) == ["backup.orvane"]
