"""The settings file, the vault's location, discreet mode and moving the vault."""
import json
import os
import stat

import pytest

PW = "location password"


def settings(d):
    return (d.data_dir / "config.json").read_bytes()


def settings_bytes(vault_path=None, autostart=False, discreet=False):
    vp = "null" if vault_path is None else json.dumps(vault_path, ensure_ascii=False)
    return (f'{{\n  "vault_path": {vp},\n  "autostart_initialized": {str(autostart).lower()},\n'
            f'  "discreet": {str(discreet).lower()}\n}}').encode()


def test_default_location_and_discreet(driver):
    assert driver.ok("vault_location") == str(driver.data_dir / "notes.dat")
    assert not driver.data_dir.exists()
    assert driver.ok("set_discreet", on=True) is None
    assert settings(driver) == settings_bytes(discreet=True)
    assert stat.S_IMODE(os.stat(driver.data_dir / "config.json").st_mode) == 0o600
    assert stat.S_IMODE(os.stat(driver.data_dir).st_mode) == 0o700
    assert driver.ok("set_discreet", on=False) is None
    assert settings(driver) == settings_bytes()


def test_discreet_keeps_known_fields_and_drops_others(driver):
    driver.data_dir.mkdir(parents=True)
    (driver.data_dir / "config.json").write_text(
        '{"unknown": [1], "autostart_initialized": true, "vault_path": "/v/notes.dat"}')
    assert driver.ok("vault_location") == "/v/notes.dat"
    assert driver.ok("set_discreet", on=True) is None
    assert settings(driver) == settings_bytes("/v/notes.dat", True, True)


@pytest.mark.parametrize("text", ['{"discreet": true,}', '{"discreet": true} {}', '[]', 'garbage'])
def test_unreadable_settings_are_defaults(driver, text):
    driver.data_dir.mkdir(parents=True)
    (driver.data_dir / "config.json").write_text(text)
    assert driver.ok("vault_location") == str(driver.data_dir / "notes.dat")
    assert driver.ok("set_discreet", on=False) is None
    assert settings(driver) == settings_bytes()


def test_discreet_failures(driver):
    assert driver.err("set_discreet", on="true") == (
        "invalid args `on` for command `set_discreet`: invalid type: string \"true\", expected a boolean")
    driver.data_dir.mkdir(parents=True)
    (driver.data_dir / "config.json").write_bytes(settings_bytes())
    (driver.data_dir / "config.json.tmp").mkdir()
    assert driver.err("set_discreet", on=True) == "e.internal"
    assert settings(driver) == settings_bytes()


def test_move_cancelled_and_into_the_same_folder(driver, tmp_path):
    home = str(driver.data_dir / "notes.dat")
    assert driver.ok("change_vault_location") == home
    driver.send({"dialog": None})
    assert driver.ok("change_vault_location") == home
    assert not (driver.data_dir / "config.json").exists()

    chosen = tmp_path / "place"
    driver.send({"dialog": str(chosen)})
    target = chosen / "Tavlin" / "notes.dat"
    assert driver.ok("change_vault_location") == str(target)
    # The same folder, spelt differently: nothing happens, though a file may be there.
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(b"x")
    driver.send({"dialog": str(chosen) + "//./"})
    assert driver.ok("change_vault_location") == str(target)
    assert target.read_bytes() == b"x"


def test_move_an_open_vault(driver, tmp_path):
    assert driver.ok("create_vault", masterPassword=PW, level="normal", withRecovery=False) is None
    old = driver.data_dir / "notes.dat"
    content = old.read_bytes()
    driver.send({"dialog": str(tmp_path / "docs")})
    target = tmp_path / "docs" / "Tavlin" / "notes.dat"
    assert driver.ok("change_vault_location") == str(target)
    assert target.read_bytes() == content
    assert not old.exists()
    assert stat.S_IMODE(os.stat(target.parent).st_mode) == 0o700
    assert settings(driver) == settings_bytes(str(target))
    assert driver.ok("vault_location") == str(target)
    # Still open; the next change is written at the new place.
    assert driver.ok("setup_recovery")
    assert json.loads(target.read_text())["rec_wrap"] != ""
    assert not old.exists()
    assert driver.ok("lock_vault") is None
    assert driver.ok("unlock_vault", masterPassword=PW) is None


def test_move_before_any_vault_exists(driver, tmp_path):
    driver.send({"dialog": str(tmp_path / "later")})
    target = tmp_path / "later" / "Tavlin" / "notes.dat"
    assert driver.ok("change_vault_location") == str(target)
    assert not target.exists() and target.parent.is_dir()
    assert driver.ok("vault_exists") is False
    assert driver.ok("create_vault", masterPassword=PW, level="normal", withRecovery=False) is None
    assert target.exists()


def test_move_failures(driver, tmp_path):
    assert driver.ok("create_vault", masterPassword=PW, level="normal", withRecovery=False) is None
    old = driver.data_dir / "notes.dat"
    content = old.read_bytes()

    taken = tmp_path / "taken"
    (taken / "Tavlin").mkdir(parents=True)
    (taken / "Tavlin" / "notes.dat").write_bytes(b"someone else's")
    driver.send({"dialog": str(taken)})
    assert driver.err("change_vault_location") == "e.vaultAtLocation"
    assert (taken / "Tavlin" / "notes.dat").read_bytes() == b"someone else's"

    blocked = tmp_path / "blocked"
    blocked.write_bytes(b"a file where a folder should be")
    driver.send({"dialog": str(blocked)})
    assert driver.err("change_vault_location") == "e.internal"

    unwritable = tmp_path / "unwritable"
    (unwritable / "Tavlin" / "notes.dat.tmp").mkdir(parents=True)
    driver.send({"dialog": str(unwritable)})
    assert driver.err("change_vault_location") == "e.copyFailed"

    assert old.read_bytes() == content
    assert not (driver.data_dir / "config.json").exists()
    assert driver.ok("vault_location") == str(old)


def test_move_with_a_failed_setting_keeps_the_old_file(driver, tmp_path):
    assert driver.ok("create_vault", masterPassword=PW, level="normal", withRecovery=False) is None
    old = driver.data_dir / "notes.dat"
    (driver.data_dir / "config.json.tmp").mkdir()
    driver.send({"dialog": str(tmp_path / "dest")})
    assert driver.err("change_vault_location") == "e.internal"
    target = tmp_path / "dest" / "Tavlin" / "notes.dat"
    assert target.read_bytes() == old.read_bytes()  # the copy stays; nothing is lost
    assert driver.ok("vault_location") == str(old)
    driver.send({"dialog": str(tmp_path / "dest")})
    assert driver.err("change_vault_location") == "e.vaultAtLocation"
