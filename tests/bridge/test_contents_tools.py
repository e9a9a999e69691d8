"""Generators and audits through the driver."""
import re

import pytest

from contents_support import (  # noqa: F401  (fixtures)
    add, block_writes, clock, locked, open_vault, timed_vault, vault, vault_bytes, vault_template,
)

ALL = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()-_=+[]{};:,.?"
MONTH = 2_592_000


def password_options(length, lower=True, upper=True, digits=True, symbols=True):
    return {"length": length, "lowercase": lower, "uppercase": upper, "digits": digits, "symbols": symbols}


@pytest.mark.parametrize("options,answer", [
    (password_options(0), "e.genLength"),
    (password_options(257, False, False, False, False), "e.genLength"),
    (password_options(16, False, False, False, False), "e.genCharset"),
])
def test_generate_password_refusals(driver, options, answer):
    assert driver.err("generate_password", options=options) == answer


def test_generate_password_needs_no_vault(driver):
    for length in [1, 20, 256]:
        assert re.fullmatch(f"[{re.escape(ALL)}]{{{length}}}", driver.ok("generate_password",
                                                                      options=password_options(length)))
    assert re.fullmatch("[0-9]{30}", driver.ok("generate_password", options=[30, False, False, True, False]))
    assert driver.err("generate_password", options=[30, True, True, True]) == (
        "invalid args `options` for command `generate_password`: "
        "invalid length 4, expected struct PasswordOptions with 5 elements")


def test_generate_passphrase(driver):
    opts = {"words": 3, "separator": "-", "capitalize": True, "number": True}
    phrase = driver.ok("generate_passphrase", options=opts)
    assert re.fullmatch(r"[A-Z][a-z-]{2,8}(-[A-Z][a-z-]{2,8}){2}-[0-9]", phrase), phrase
    joined = driver.ok("generate_passphrase", options={**opts, "words": 1, "separator": "", "capitalize": False})
    assert re.fullmatch(r"[a-z-]{3,9}[0-9]", joined), joined
    assert len(driver.ok("generate_passphrase", options={**opts, "words": 32, "number": False}).split("-")) >= 32
    for words in [0, 33]:
        assert driver.err("generate_passphrase", options={**opts, "words": words}) == "e.genLength"


def test_regenerate_password_replaces_and_stamps(timed_vault, clock):
    v = timed_vault
    other, target = add(v, "other", "keep"), add(v, "target", "old")
    clock.set(clock.now + 40_000)
    new = v.ok("regenerate_password", id=target)
    assert re.fullmatch(f"[{re.escape(ALL)}]{{20}}", new)
    assert v.ok("reveal_password", id=target) == new and v.ok("reveal_password", id=other) == "keep"
    row = v.ok("list_entries")[1]
    assert clock.near(row["modified"]) and clock.near(row["password_modified"])
    assert v.err("regenerate_password", id="nope") == "e.entryNotFound"


def test_regenerate_password_failures(locked, vault):
    assert locked.err("regenerate_password", id="x") == "e.locked"
    entry = add(vault, "target", "old")
    listed, before = vault.ok("list_entries"), vault_bytes(vault)
    block_writes(vault)
    assert vault.err("regenerate_password", id=entry) == "e.internal"
    assert vault.ok("reveal_password", id=entry) == "old"
    assert vault.ok("list_entries") == listed and vault_bytes(vault) == before


@pytest.mark.parametrize("cmd,args", [("find_weak", {}), ("find_duplicates", {}), ("find_old", {"months": 0})])
def test_audits_on_locked_and_empty_vaults(locked, vault, cmd, args):
    assert locked.err(cmd, args) == "e.locked"
    assert vault.ok(cmd, args) == []


def test_find_weak_and_duplicates(vault):
    ids = {name: add(vault, name, pw) for name, pw in [
        ("lower8", "abcdefgh"), ("lower9", "abcdefghi"), ("digits12", "123456789012"),
        ("digits13", "1234567890123"), ("symbols8", "!@#$%^&*"), ("empty", ""), ("accents7", "ééééééé"),
        ("again8", "abcdefgh"), ("again9", "abcdefghi"), ("case", "ABCDEFGHI"), ("empty2", ""),
    ]}
    ref = lambda *names: [{"id": ids[n], "name": n} for n in names]  # noqa: E731
    assert vault.ok("find_weak") == ref("lower8", "digits12", "accents7", "again8")
    groups = vault.ok("find_duplicates")
    assert sorted(groups, key=lambda g: g[0]["name"]) == [ref("lower8", "again8"), ref("lower9", "again9")]


# The second start lies past 2262, where nanoseconds no longer fit 64 bits.
@pytest.mark.parametrize("start", [1_600_000_000, 20_000_000_000])
def test_find_old_by_password_time_then_modified(timed_vault, clock, start):
    v = timed_vault
    clock.set(start)
    stale = add(v, "stale")
    empty = add(v, "empty", "")
    clock.set(start + 5 * MONTH)
    fresh = add(v, "fresh")
    renewed = add(v, "renewed")
    clock.set(start + 7 * MONTH)
    v.ok("update_entry", id=renewed, input={"name": "renewed", "username": "", "password": "other", "url": "",
                                             "note": ""})
    # The name changes, the password does not: it stays old.
    clock.set(start + 8 * MONTH)
    v.ok("update_entry", id=stale, input={"name": "stale", "username": "x", "password": "pw", "url": "",
                                           "note": ""})
    clock.set(start + 9 * MONTH)
    assert v.ok("find_old", months=6) == [{"id": stale, "name": "stale"}]
    assert [r["id"] for r in v.ok("find_old", months=3)] == [stale, fresh]
    assert [r["id"] for r in v.ok("find_old", months=1)] == [stale, fresh, renewed]
    for months in [0, -3, 10, 3_558_399_705_577, 2**63 - 1]:
        assert v.ok("find_old", months=months) == [], months
    assert empty not in [r["id"] for r in v.ok("find_old", months=1)]
    times = {r["id"]: (r["modified"], r["password_modified"]) for r in v.ok("list_entries")}
    want = {stale: (8, 0), fresh: (5, 5), renewed: (7, 7)}
    for entry, months in want.items():
        for value, month in zip(times[entry], months):
            assert start + month * MONTH - 1 <= value < start + month * MONTH + 10, (entry, times[entry])
    assert v.err("find_old", months=1.5).startswith("invalid args `months` for command `find_old`: invalid type")
