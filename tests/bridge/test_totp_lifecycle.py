"""The authenticator store's lifecycle through the driver: create, unlock,
lock, recovery, master passwords, layout-1 migration, refused files."""
import json
import re
import stat

import pytest

import totp_interop as ti
from conftest import IDENTIFIER

PW = "correct horse"
CODE_RE = re.compile(r"^[A-Z2-7]{4}(-[A-Z2-7]{4}){7}$")

LOCKED_ANSWERS = [
    ("totp_exists", {}, {"ok": False}),
    ("totp_is_unlocked", {}, {"ok": False}),
    ("totp_has_recovery", {}, {"ok": False}),
    ("has_totp_recovery", {}, {"ok": False}),
    ("lock_totp", {}, {"ok": None}),
    ("list_totp", {}, {"err": "e.totpLocked"}),
    ("totp_codes", {}, {"err": "e.totpLocked"}),
    ("unlock_totp", {"masterPassword": PW}, {"err": "e.totpNotFound"}),
    ("unlock_totp_recovery", {"recovery": "AAAA"}, {"err": "e.totpNotFound"}),
    ("setup_totp_recovery", {}, {"err": "e.totpLocked"}),
    ("remove_totp_recovery", {}, {"err": "e.totpLocked"}),
    ("reset_totp_master_password", {"new": "x"}, {"err": "e.totpLocked"}),
    ("change_totp_master_password", {"current": PW, "new": "x"}, {"err": "e.totpLocked"}),
    ("delete_totp", {"id": "x"}, {"err": "e.totpLocked"}),
    # The secret is judged before the store is looked at.
    ("add_totp", {"input": {"label": "l", "issuer": "", "secret": "1", "digits": 6, "period": 30}},
     {"err": "e.invalidSecret"}),
    ("add_totp", {"input": {"label": "l", "issuer": "", "secret": "JBSWY3DP", "digits": 6, "period": 30}},
     {"err": "e.totpLocked"}),
]


def test_answers_without_a_store(driver):
    for cmd, args, want in LOCKED_ANSWERS:
        assert driver.call(cmd, args) == want, cmd
    assert not driver.data_dir.exists()


def test_create_unlock_lock(driver):
    assert driver.ok("create_totp", masterPassword=PW, withRecovery=False) is None
    path = driver.data_dir / ti.TOTP_FILE
    assert stat.S_IMODE(path.stat().st_mode) == 0o600
    assert stat.S_IMODE(driver.data_dir.stat().st_mode) == 0o700
    assert not (driver.data_dir / "cache.dat.tmp").exists()
    text = path.read_text()
    f = json.loads(text)
    assert list(f) == ["version", "kdf_mem_kib", "kdf_iterations", "kdf_parallelism", "pw_salt", "pw_nonce",
                       "pw_wrap", "rec_salt", "rec_nonce", "rec_wrap", "data_nonce", "data_ct"]
    assert (f["version"], f["kdf_mem_kib"], f["kdf_iterations"], f["kdf_parallelism"]) == (2, 65536, 3, 1)
    assert f["rec_salt"] == f["rec_nonce"] == f["rec_wrap"] == ""
    assert len(f["data_ct"]) == 40
    assert text.startswith('{\n  "version": 2,\n') and text.endswith('"\n}')

    assert driver.ok("totp_exists") is True
    assert driver.ok("totp_is_unlocked") is True
    assert driver.ok("totp_has_recovery") is False
    assert driver.ok("list_totp") == []
    # An existing file is never replaced, and the open store stays open.
    assert driver.err("create_totp", masterPassword="other", withRecovery=True) == "e.totpExists"
    assert driver.ok("totp_is_unlocked") is True
    assert path.read_text() == text

    assert driver.ok("lock_totp") is None
    assert driver.ok("totp_is_unlocked") is False
    assert driver.err("list_totp") == "e.totpLocked"
    assert driver.err("unlock_totp", masterPassword=PW + " ") == "e.wrongPassword"
    assert driver.ok("totp_is_unlocked") is False
    assert driver.ok("unlock_totp", masterPassword=PW) is None
    assert driver.ok("totp_is_unlocked") is True
    assert path.read_text() == text  # unlocking layout 2 writes nothing


def test_recovery_set_up_used_removed(driver):
    code = driver.ok("create_totp", masterPassword=PW, withRecovery=True)
    assert CODE_RE.match(code)
    path = driver.data_dir / ti.TOTP_FILE
    assert ti.open_v2(path.read_text(), recovery=code) == []
    assert driver.ok("has_totp_recovery") is True
    assert driver.ok("lock_totp") is None
    assert driver.ok("has_totp_recovery") is False
    assert driver.ok("totp_has_recovery") is True

    assert driver.err("unlock_totp_recovery", recovery="-".join(["AAAA"] * 8)) == "e.wrongPassword"
    typed = code.lower().replace("-", " ")
    assert driver.ok("unlock_totp_recovery", recovery=typed) is None
    assert driver.ok("totp_is_unlocked") is True
    assert driver.ok("reset_totp_master_password", new="fresh password") is None
    driver.ok("lock_totp")
    assert driver.err("unlock_totp", masterPassword=PW) == "e.wrongPassword"
    assert driver.ok("unlock_totp", masterPassword="fresh password") is None

    first = code
    second = driver.ok("setup_totp_recovery")
    assert CODE_RE.match(second) and second != first
    driver.ok("lock_totp")
    assert driver.err("unlock_totp_recovery", recovery=first) == "e.wrongPassword"
    assert driver.ok("unlock_totp_recovery", recovery=second.replace("-", "")) is None

    assert driver.ok("remove_totp_recovery") is None
    assert driver.ok("has_totp_recovery") is False
    assert driver.ok("totp_has_recovery") is False
    f = json.loads(path.read_text())
    assert f["rec_salt"] == f["rec_nonce"] == f["rec_wrap"] == ""
    assert driver.err("unlock_totp_recovery", recovery=second) == "e.noRecovery"
    assert driver.ok("remove_totp_recovery") is None  # nothing to remove still writes and succeeds


def test_change_master_password(driver):
    driver.ok("create_totp", masterPassword=PW, withRecovery=False)
    path = driver.data_dir / ti.TOTP_FILE
    before = path.read_text()
    assert driver.err("change_totp_master_password", current="wrong", new="next one") == "e.wrongPassword"
    assert path.read_text() == before
    assert driver.ok("change_totp_master_password", current=PW, new="next one") is None
    assert ti.open_v2(path.read_text(), password="next one") == []
    driver.ok("lock_totp")
    assert driver.err("unlock_totp", masterPassword=PW) == "e.wrongPassword"
    assert driver.ok("unlock_totp", masterPassword="next one") is None


def test_version_one_file_is_migrated(make_driver, tmp_path):
    accounts = [
        {"id": "a1", "label": "mail", "issuer": "Example", "secret": "JBSWY3DPEHPK3PXP", "digits": 6, "period": 30},
        {"id": "a2", "label": "bank", "issuer": "", "secret": "GEZDGNBVGY3TQOJQ", "digits": 8, "period": 60},
    ]
    path = tmp_path / "data" / IDENTIFIER / ti.TOTP_FILE
    ti.write_v1(path, PW, accounts)
    v1 = path.read_text()
    driver = make_driver()
    assert driver.err("unlock_totp_recovery", recovery="AAAA") == "e.noRecovery"
    assert driver.err("unlock_totp", masterPassword="nope") == "e.wrongPassword"
    assert path.read_text() == v1
    # A migration whose write fails leaves the layout-1 file and the store locked.
    (path.parent / "cache.dat.tmp").mkdir()
    assert driver.err("unlock_totp", masterPassword=PW) == "e.internal"
    assert path.read_text() == v1
    assert driver.ok("totp_is_unlocked") is False
    (path.parent / "cache.dat.tmp").rmdir()

    assert driver.ok("unlock_totp", masterPassword=PW) is None
    f = json.loads(path.read_text())
    assert (f["version"], f["kdf_mem_kib"], f["kdf_iterations"], f["kdf_parallelism"]) == (2, 8, 1, 1)
    assert f["rec_wrap"] == ""
    assert ti.open_v2(path.read_text(), password=PW) == accounts
    assert driver.ok("list_totp") == [{"id": a["id"], "label": a["label"], "issuer": a["issuer"]} for a in accounts]
    driver.close()

    again = make_driver()
    assert again.ok("unlock_totp", masterPassword=PW) is None
    assert [r["id"] for r in again.ok("totp_codes")] == ["a1", "a2"]


REFUSED_FILES = [
    # (file text, unlock_totp, unlock_totp_recovery)
    ('{"version":3}', "e.totpCorrupt", "e.noRecovery"),
    ('[2,65536,3,1,"","","","","","","",""]', "e.totpCorrupt", "e.totpCorrupt"),
    ("", "e.totpCorrupt", "e.totpCorrupt"),
    ('{"version":2}', "e.totpCorrupt", "e.totpCorrupt"),
    ('{"version":2,"kdf_mem_kib":65536,"kdf_iterations":3,"kdf_parallelism":1,"pw_salt":"AAA","pw_nonce":"",'
     '"pw_wrap":"","rec_salt":"A","rec_nonce":"","rec_wrap":"AAAA","data_nonce":"","data_ct":""}',
     "e.totpCorrupt", "e.totpCorrupt"),
    ('{"version":2,"kdf_mem_kib":65536,"kdf_iterations":3,"kdf_parallelism":1,"pw_salt":"","pw_nonce":"",'
     '"pw_wrap":"","data_nonce":"","data_ct":""}', "e.internal", "e.noRecovery"),
    ('{"version":1,"kdf_mem_kib":8,"kdf_iterations":1,"kdf_parallelism":1,"salt":"AA=A","nonce":"",'
     '"ciphertext":""}', "e.totpCorrupt", "e.noRecovery"),
]


@pytest.mark.parametrize("text,unlock,recovery", REFUSED_FILES)
def test_refused_files(make_driver, tmp_path, text, unlock, recovery):
    path = tmp_path / "data" / IDENTIFIER / ti.TOTP_FILE
    path.parent.mkdir(parents=True)
    path.write_text(text)
    driver = make_driver()
    assert driver.ok("totp_exists") is True
    assert driver.err("unlock_totp", masterPassword=PW) == unlock
    assert driver.err("unlock_totp_recovery", recovery="AAAA-BBBB") == recovery
    assert driver.ok("totp_is_unlocked") is False
    assert path.read_text() == text


def test_unreadable_file_and_folder_in_its_place(make_driver, tmp_path):
    path = tmp_path / "data" / IDENTIFIER / ti.TOTP_FILE
    path.mkdir(parents=True)
    driver = make_driver()
    assert driver.ok("totp_exists") is True
    assert driver.ok("totp_has_recovery") is False
    assert driver.err("unlock_totp", masterPassword=PW) == "e.internal"
    assert driver.err("create_totp", masterPassword=PW, withRecovery=False) == "e.totpExists"
    assert path.is_dir()
