"""A symbolic link at a store's location, for both stores: the "is it there"
query and create agree, and every write replaces the file the link leads to
while the link itself stays."""
import json
import os

import pytest

PW = "link password"

STORES = {
    "vault": {
        "file": "notes.dat",
        "exists": "vault_exists",
        "create": ("create_vault", {"masterPassword": PW, "level": "normal", "withRecovery": False}),
        "taken": "e.alreadyExists",
        "unlock": ("unlock_vault", {"masterPassword": PW}),
        "missing": "e.notFound",
        "lock": "lock_vault",
        "add": ("add_entry", {"input": {"name": "site", "username": "u", "password": "p", "url": "", "note": ""}}),
        "list": "list_entries",
    },
    "authenticator": {
        "file": "cache.dat",
        "exists": "totp_exists",
        "create": ("create_totp", {"masterPassword": PW, "withRecovery": False}),
        "taken": "e.totpExists",
        "unlock": ("unlock_totp", {"masterPassword": PW}),
        "missing": "e.totpNotFound",
        "lock": "lock_totp",
        "add": ("add_totp", {"input": {"label": "l", "issuer": "", "secret": "JBSWY3DP", "digits": 6,
                                       "period": 30}}),
        "list": "list_totp",
    },
}


@pytest.fixture(params=sorted(STORES))
def store(request):
    return STORES[request.param]


def leftovers(*folders):
    return sorted(p.name for f in folders for p in f.iterdir() if p.name.endswith(".tmp"))


def writes_go_through(d, store, link, real, link_text):
    """Adds an item twice (with a restart between): the link stays, its file changes."""
    d.ok(*store["unlock"])
    for _ in range(2):
        before = real.read_bytes()
        d.ok(*store["add"])
        assert link.is_symlink() and os.readlink(link) == link_text
        assert real.read_bytes() != before
        assert json.loads(real.read_text())["version"] == 2
    assert d.ok(store["lock"]) is None
    d.ok(*store["unlock"])
    assert len(d.ok(store["list"])) == 2
    assert leftovers(link.parent, real.parent) == []


@pytest.mark.parametrize("relative", [False, True], ids=["absolute", "relative"])
def test_dangling_link_is_nothing_there_and_create_writes_through_it(driver, store, tmp_path, relative):
    real = tmp_path / "elsewhere" / "real.dat"
    real.parent.mkdir()
    driver.data_dir.mkdir(parents=True)
    link = driver.data_dir / store["file"]
    link_text = os.path.relpath(real, driver.data_dir) if relative else str(real)
    os.symlink(link_text, link)

    assert driver.ok(store["exists"]) is False
    assert driver.err(*store["unlock"]) == store["missing"]
    driver.ok(*store["create"])
    assert link.is_symlink() and os.readlink(link) == link_text
    assert json.loads(real.read_text())["version"] == 2
    assert driver.ok(store["exists"]) is True
    assert driver.err(*store["create"]) == store["taken"]
    writes_go_through(driver, store, link, real, link_text)


def test_link_to_a_real_file_is_the_store(make_driver, store, tmp_path):
    first = make_driver()
    first.ok(*store["create"])
    first.close()
    real = tmp_path / "elsewhere" / "real.dat"
    real.parent.mkdir()
    link = first.data_dir / store["file"]
    os.replace(link, real)
    os.symlink(real, link)
    created = real.read_bytes()

    d = make_driver()
    assert d.ok(store["exists"]) is True
    assert d.err(*store["create"]) == store["taken"]
    assert real.read_bytes() == created
    writes_go_through(d, store, link, real, str(real))


def test_link_loop_is_nothing_there_and_create_fails_plainly(driver, store):
    driver.data_dir.mkdir(parents=True)
    link = driver.data_dir / store["file"]
    other = driver.data_dir / "loop.dat"
    os.symlink(other, link)
    os.symlink(link, other)
    assert driver.ok(store["exists"]) is False
    assert driver.err(*store["unlock"]) == store["missing"]
    assert driver.err(*store["create"]) == "e.internal"
    assert driver.ok(store["exists"]) is False
    assert sorted(p.name for p in driver.data_dir.iterdir()) == sorted([link.name, other.name])
