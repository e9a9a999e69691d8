"""A store file stating an absurd key-derivation cost is refused at once,
never derived: unlock would otherwise run for hours or ask for all memory."""
import json

import pytest

import totp_interop as ti

PW = "cost password"

STORES = {
    "vault": ("notes.dat", "create_vault", {"level": "normal", "withRecovery": False}, "unlock_vault"),
    "authenticator": (ti.TOTP_FILE, "create_totp", {"withRecovery": False}, "unlock_totp"),
}

# Each is past one of the caps on memory, lanes or memory times passes.
ABSURD = [
    pytest.param({"kdf_iterations": 4294967295}, id="endless-passes"),
    pytest.param({"kdf_parallelism": 524288, "kdf_mem_kib": 4194304}, id="many-lanes"),
    pytest.param({"kdf_parallelism": 17, "kdf_mem_kib": 65536}, id="seventeen-lanes"),
    pytest.param({"kdf_mem_kib": 524288, "kdf_iterations": 81}, id="work-past-cap"),
    pytest.param({"kdf_mem_kib": 4294967295}, id="all-memory"),
]


def stated_cost(driver, store, cost):
    """Creates the store, locks it by restarting, and rewrites its cost numbers."""
    name, create, args, _ = STORES[store]
    assert driver.ok(create, masterPassword=PW, **args) is None
    path = driver.data_dir / name
    sane = path.read_bytes()
    doc = json.loads(sane)
    doc.update(cost)
    path.write_text(json.dumps(doc))
    return path, sane


@pytest.mark.parametrize("store", list(STORES))
@pytest.mark.parametrize("cost", ABSURD)
def test_unlock_refuses_an_absurd_stored_cost(make_driver, store, cost):
    first = make_driver()
    path, sane = stated_cost(first, store, cost)
    first.close()
    before = path.read_bytes()

    d = make_driver()
    unlock = STORES[store][3]
    assert d.err(unlock, masterPassword=PW) == "e.internal"
    assert path.read_bytes() == before
    # The same driver still serves, and the sane numbers open the store.
    path.write_bytes(sane)
    assert d.ok(unlock, masterPassword=PW) is None


@pytest.mark.parametrize("cost", ABSURD)
def test_restore_refuses_a_backup_with_an_absurd_cost(driver, tmp_path, cost):
    assert driver.ok("create_vault", masterPassword=PW, level="normal", withRecovery=False) is None
    path = driver.data_dir / "notes.dat"
    before = path.read_bytes()
    doc = json.loads(before)
    doc.update(cost)
    backup = tmp_path / "absurd.orvane"
    backup.write_text(json.dumps(doc))
    driver.send({"dialog": str(backup)})
    assert driver.err("restore_vault") == "e.badBackup"
    assert path.read_bytes() == before
    assert driver.ok("is_unlocked") is True
