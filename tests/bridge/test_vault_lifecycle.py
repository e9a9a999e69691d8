"""Creating, unlocking and locking the vault, and the questions about it."""
import json
import os
import re
import stat

import pytest

CODE = re.compile(r"^[A-Z2-7]{4}(-[A-Z2-7]{4}){7}$")
KEYS = ["version", "level", "kdf_mem_kib", "kdf_iterations", "kdf_parallelism", "pw_salt", "pw_nonce",
        "pw_wrap", "rec_salt", "rec_nonce", "rec_wrap", "data_nonce", "data_ct"]


def vault_file(d):
    return d.data_dir / "notes.dat"


def test_create_unlock_lock_round(driver):
    assert driver.ok("vault_exists") is False
    assert driver.ok("is_unlocked") is False
    assert driver.ok("create_vault", masterPassword="correct horse", level="normal", withRecovery=False) is None
    assert driver.ok("vault_exists") is True
    assert driver.ok("is_unlocked") is True
    assert driver.ok("has_recovery") is False
    assert driver.ok("vault_has_recovery") is False
    assert driver.ok("vault_level") == "normal"
    assert driver.ok("lock_vault") is None
    assert driver.ok("lock_vault") is None
    assert driver.ok("is_unlocked") is False
    assert driver.err("unlock_vault", masterPassword="correct horse ") == "e.wrongPassword"
    assert driver.ok("is_unlocked") is False
    assert driver.ok("unlock_vault", masterPassword="correct horse") is None
    assert driver.ok("is_unlocked") is True
    assert driver.err("create_vault", masterPassword="x", level="normal", withRecovery=False) == "e.alreadyExists"
    assert driver.ok("is_unlocked") is True


def test_written_file_layout_and_modes(driver):
    code = driver.ok("create_vault", masterPassword="pw", level="normal", withRecovery=True)
    assert CODE.match(code)
    text = vault_file(driver).read_bytes().decode()
    lines = text.split("\n")
    assert lines[0] == "{" and lines[-1] == "}" and not text.endswith("\n") and "\r" not in text
    assert lines[1] == '  "version": 2,'
    body = [line.rstrip(",") for line in lines[1:-1]]
    assert [re.match(r'^  "(\w+)": ', line).group(1) for line in body] == KEYS
    doc = json.loads(text)
    assert (doc["level"], doc["kdf_mem_kib"], doc["kdf_iterations"], doc["kdf_parallelism"]) == ("normal", 65536, 3, 1)
    assert [len(doc[k]) for k in ("pw_salt", "pw_nonce", "pw_wrap", "rec_salt", "rec_nonce", "rec_wrap")] == \
        [24, 32, 64, 24, 32, 64]
    assert len(doc["data_ct"]) == 80
    assert stat.S_IMODE(os.stat(vault_file(driver)).st_mode) == 0o600
    assert stat.S_IMODE(os.stat(driver.data_dir).st_mode) == 0o700
    assert not (driver.data_dir / "notes.dat.tmp").exists()
    assert driver.ok("has_recovery") is True
    assert driver.ok("vault_has_recovery") is True
    # The recovery code as typed, in lower case with spaces.
    assert driver.ok("lock_vault") is None
    assert driver.ok("has_recovery") is False
    assert driver.ok("vault_has_recovery") is True
    assert driver.ok("unlock_vault_recovery", recovery=code.lower().replace("-", " ")) is None
    assert driver.ok("has_recovery") is True


def test_create_keeps_an_unknown_level_text(driver):
    assert driver.ok("create_vault", masterPassword="pw", level="Parano", withRecovery=False) is None
    doc = json.loads(vault_file(driver).read_text())
    assert (doc["level"], doc["kdf_mem_kib"], doc["kdf_iterations"]) == ("Parano", 65536, 3)
    assert doc["rec_salt"] == doc["rec_nonce"] == doc["rec_wrap"] == ""
    assert driver.ok("vault_level") == "Parano"


def test_create_never_replaces(driver):
    vault_file(driver).mkdir(parents=True)
    assert driver.err("create_vault", masterPassword="pw", level="normal", withRecovery=False) == "e.alreadyExists"
    assert driver.ok("vault_exists") is True  # a folder counts
    assert driver.ok("is_unlocked") is False


def test_create_with_a_failed_write(driver):
    driver.data_dir.mkdir(parents=True)
    (driver.data_dir / "notes.dat.tmp").mkdir()
    assert driver.err("create_vault", masterPassword="pw", level="normal", withRecovery=True) == "e.internal"
    assert not vault_file(driver).exists()
    assert driver.ok("is_unlocked") is False


@pytest.mark.parametrize("content,unlock,recovery", [
    (None, "e.notFound", "e.notFound"),
    (b"not json", "e.corrupt", "e.corrupt"),
    (b'{"version": 3}', "e.corrupt", "e.noRecovery"),
    (b'{"version": 2}', "e.corrupt", "e.corrupt"),
    (b'{"version": 1, "level": "fort"}', "e.corrupt", "e.noRecovery"),
    (b'[2, 2]', "e.corrupt", "e.corrupt"),
])
def test_unlock_failures(driver, content, unlock, recovery):
    if content is not None:
        driver.data_dir.mkdir(parents=True)
        vault_file(driver).write_bytes(content)
    assert driver.err("unlock_vault", masterPassword="pw") == unlock
    assert driver.err("unlock_vault_recovery", recovery="AAAA-BBBB") == recovery
    assert driver.ok("is_unlocked") is False
    if content is not None:
        assert vault_file(driver).read_bytes() == content


def test_unlock_of_a_folder_is_a_read_failure(driver):
    vault_file(driver).mkdir(parents=True)
    assert driver.err("unlock_vault", masterPassword="pw") == "e.internal"


def test_recovery_unlock_without_a_recovery_wrap(driver):
    assert driver.ok("create_vault", masterPassword="pw", level="normal", withRecovery=False) is None
    assert driver.err("unlock_vault_recovery", recovery="AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA-AAAA") == "e.noRecovery"
    assert driver.ok("is_unlocked") is True  # a failed opening leaves the state as it was


def test_an_altered_payload_answers_wrong_password(driver):
    assert driver.ok("create_vault", masterPassword="pw", level="normal", withRecovery=False) is None
    doc = json.loads(vault_file(driver).read_text())
    doc["data_ct"] = "A" * 76 + "AA=="
    vault_file(driver).write_text(json.dumps(doc))
    assert driver.ok("lock_vault") is None
    assert driver.err("unlock_vault", masterPassword="pw") == "e.wrongPassword"
    doc["data_ct"] = "not base64!"
    vault_file(driver).write_text(json.dumps(doc))
    assert driver.err("unlock_vault", masterPassword="pw") == "e.corrupt"


@pytest.mark.parametrize("content,level", [
    (None, "normal"),
    (b'{"version": 2, "level": "fort"}', "fort"),
    (b'{"level": ""}', ""),
    (b'{"level": 3}', "normal"),
    (b"{", "normal"),
])
def test_vault_level_of_a_locked_vault(driver, content, level):
    if content is not None:
        driver.data_dir.mkdir(parents=True)
        vault_file(driver).write_bytes(content)
    assert driver.ok("vault_level") == level


def test_vault_has_recovery_reads_the_file(driver):
    driver.data_dir.mkdir(parents=True)
    for content, expected in [(b'{"rec_wrap": "anything"}', True), (b'{"rec_wrap": ""}', False),
                              (b'{"version": 1}', False), (b"[", False)]:
        vault_file(driver).write_bytes(content)
        assert driver.ok("vault_has_recovery") is expected


def test_arguments_are_checked_before_anything_runs(driver):
    assert driver.err("unlock_vault") == ("invalid args `masterPassword` for command `unlock_vault`: "
                                          "command unlock_vault missing required key masterPassword")
    assert driver.err("create_vault", masterPassword="pw", level="normal", withRecovery="true") == (
        "invalid args `withRecovery` for command `create_vault`: "
        'invalid type: string "true", expected a boolean')
    assert driver.err("create_vault", masterPassword="pw", withRecovery=False) == (
        "invalid args `level` for command `create_vault`: command create_vault missing required key level")
    assert driver.ok("vault_exists") is False
