"""Changing the level, the master password and the recovery code of the open vault."""
import json

import pytest

PW = "first password"


def doc_of(d):
    return json.loads((d.data_dir / "notes.dat").read_text())


@pytest.fixture
def opened(driver):
    assert driver.ok("create_vault", masterPassword=PW, level="normal", withRecovery=False) is None
    return driver


CHANGES = [
    ("change_level", {"masterPassword": PW, "level": "normal"}),
    ("change_master_password", {"current": PW, "new": "other"}),
    ("reset_master_password", {"new": "other"}),
    ("setup_recovery", {}),
    ("remove_recovery", {}),
]


@pytest.mark.parametrize("cmd,args", CHANGES)
def test_a_locked_vault_answers_locked(driver, cmd, args):
    assert driver.err(cmd, args) == "e.locked"
    assert not driver.data_dir.exists()


def test_change_level_to_fort_and_back(opened):
    before = doc_of(opened)
    assert opened.err("change_level", masterPassword="wrong", level="fort") == "e.wrongPassword"
    assert doc_of(opened) == before
    assert opened.ok("change_level", masterPassword=PW, level="fort") is None
    doc = doc_of(opened)
    assert (doc["level"], doc["kdf_mem_kib"], doc["kdf_iterations"], doc["kdf_parallelism"]) == ("fort", 262144, 4, 1)
    assert opened.ok("vault_level") == "fort"
    assert opened.ok("lock_vault") is None
    assert opened.ok("vault_level") == "fort"
    assert opened.ok("unlock_vault", masterPassword=PW) is None


def test_change_level_to_the_same_level_writes_a_new_wrap(opened):
    before = doc_of(opened)
    assert opened.ok("change_level", masterPassword=PW, level="normal") is None
    after = doc_of(opened)
    assert after["pw_salt"] != before["pw_salt"] and after["pw_nonce"] != before["pw_nonce"]
    assert after["kdf_mem_kib"] == 65536


def test_master_password_change_and_reset(opened):
    assert opened.err("change_master_password", current="nope", new="x") == "e.wrongPassword"
    assert opened.ok("change_master_password", current=PW, new="second") is None
    assert opened.ok("reset_master_password", new="third") is None
    assert opened.ok("lock_vault") is None
    for old in (PW, "second"):
        assert opened.err("unlock_vault", masterPassword=old) == "e.wrongPassword"
    assert opened.ok("unlock_vault", masterPassword="third") is None


def test_recovery_codes(opened):
    first = opened.ok("setup_recovery")
    second = opened.ok("setup_recovery")
    assert first != second and len(second) == 39
    assert opened.ok("lock_vault") is None
    assert opened.err("unlock_vault_recovery", recovery=first) == "e.wrongPassword"
    assert opened.ok("unlock_vault_recovery", recovery=second.replace("-", "")) is None
    # Opened by the code, the password still works and can be reset.
    assert opened.ok("change_level", masterPassword=PW, level="normal") is None
    assert opened.ok("remove_recovery") is None
    assert opened.ok("has_recovery") is False
    doc = doc_of(opened)
    assert doc["rec_salt"] == doc["rec_nonce"] == doc["rec_wrap"] == ""
    assert opened.ok("lock_vault") is None
    assert opened.err("unlock_vault_recovery", recovery=second) == "e.noRecovery"


@pytest.mark.parametrize("cmd,args", CHANGES)
def test_a_failed_write_changes_nothing(opened, cmd, args):
    assert opened.ok("setup_recovery")
    before = (opened.data_dir / "notes.dat").read_bytes()
    (opened.data_dir / "notes.dat.tmp").mkdir()
    assert opened.err(cmd, args) == "e.internal"
    assert (opened.data_dir / "notes.dat").read_bytes() == before
    assert opened.ok("has_recovery") is True
    assert opened.ok("vault_level") == "normal"
    # Memory still holds the first password: the proof against it succeeds
    # only for PW, and the write is what fails.
    assert opened.err("change_master_password", current="other", new="x") == "e.wrongPassword"
    assert opened.err("change_master_password", current=PW, new="x") == "e.internal"
    (opened.data_dir / "notes.dat.tmp").rmdir()
    assert opened.ok("lock_vault") is None
    assert opened.ok("unlock_vault", masterPassword=PW) is None
