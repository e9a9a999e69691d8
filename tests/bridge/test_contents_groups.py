"""Group commands through the driver: list, create, rename, delete, reorder, pin."""
import pytest

from contents_support import (  # noqa: F401  (fixtures)
    add, block_writes, locked, vault, vault_bytes, vault_template,
)


def groups_of(d):
    return d.ok("list_groups"), d.ok("list_group_favorites")


def make_groups(d, *names):
    for n in names:
        assert d.ok("create_group", name=n) is None


def test_create_trims_and_refuses_taken_names(vault):
    assert groups_of(vault) == ([], [])
    make_groups(vault, "  Work \u3000", "work")
    assert vault.err("create_group", name="Work") == "e.groupExists"
    assert vault.err("create_group", name="\tWork\n") == "e.groupExists"
    for empty in ["", "   ", "\u00a0\u2003"]:
        assert vault.err("create_group", name=empty) == "e.groupNameEmpty"
    assert groups_of(vault) == (["Work", "work"], [])


def test_rename_follows_into_entries_and_pins(vault):
    make_groups(vault, "Work", "Home")
    e1, e2 = add(vault, "a", group="Work"), add(vault, "b", group="Home")
    assert vault.ok("toggle_group_favorite", name="Work") is True
    stamps = [(r["modified"], r["password_modified"]) for r in vault.ok("list_entries")]

    assert vault.ok("rename_group", **{"from": "Work", "to": " Job "}) is None
    assert groups_of(vault) == (["Job", "Home"], ["Job"])
    rows = vault.ok("list_entries")
    assert [(r["id"], r["group"]) for r in rows] == [(e1, "Job"), (e2, "Home")]
    assert [(r["modified"], r["password_modified"]) for r in rows] == stamps

    assert vault.err("rename_group", **{"from": "Job", "to": "Home"}) == "e.groupExists"
    assert vault.err("rename_group", **{"from": "Job", "to": "  "}) == "e.groupNameEmpty"
    assert groups_of(vault) == (["Job", "Home"], ["Job"])


def test_rename_to_its_own_name_writes_and_an_unknown_one_does_not(vault):
    make_groups(vault, "Work")
    before = vault_bytes(vault)
    assert vault.ok("rename_group", **{"from": "Work", "to": "Work  "}) is None
    assert vault_bytes(vault) != before and groups_of(vault) == (["Work"], [])
    before = vault_bytes(vault)
    for missing in [" Work", "work", "Nothing"]:
        assert vault.ok("rename_group", **{"from": missing, "to": "Fresh"}) is None
    assert vault_bytes(vault) == before and groups_of(vault) == (["Work"], [])


def test_delete_ungroups_entries_and_drops_the_pin(vault):
    make_groups(vault, "A", "B")
    ids = [add(vault, "x", group="A"), add(vault, "y", group="B"), add(vault, "z", group="A")]
    assert vault.ok("toggle_group_favorite", name="A") is True
    assert vault.ok("delete_group", name="A") is None
    assert groups_of(vault) == (["B"], [])
    assert [(r["id"], r["group"]) for r in vault.ok("list_entries")] == [
        (ids[0], ""), (ids[1], "B"), (ids[2], "")]
    before = vault_bytes(vault)
    assert vault.ok("delete_group", name="A") is None
    assert vault.ok("delete_group", name=" B") is None
    assert vault_bytes(vault) == before and groups_of(vault) == (["B"], [])


@pytest.mark.parametrize("order,expected", [
    (["C", "A"], ["C", "A", "B"]),
    (["X"], ["A", "B", "C"]),
    ([], ["A", "B", "C"]),
    (["B", "C", "B"], ["B", "C", "A"]),
])
def test_reorder_groups_keeps_every_group(vault, order, expected):
    make_groups(vault, "A", "B", "C")
    assert vault.ok("toggle_group_favorite", name="B") is True
    before = vault_bytes(vault)
    assert vault.ok("reorder_groups", order=order) is None
    assert groups_of(vault) == (expected, ["B"])
    assert vault_bytes(vault) != before  # written even when nothing moved


def test_toggle_group_favorite_pins_in_pin_order(vault):
    make_groups(vault, "A", "B")
    assert [vault.ok("toggle_group_favorite", name=n) for n in ["B", "A"]] == [True, True]
    assert groups_of(vault) == (["A", "B"], ["B", "A"])
    assert vault.ok("toggle_group_favorite", name="B") is False
    assert vault.err("toggle_group_favorite", name="Nope") == "e.groupNameEmpty"
    assert vault.err("toggle_group_favorite", name=" A") == "e.groupNameEmpty"
    assert groups_of(vault) == (["A", "B"], ["A"])


@pytest.mark.parametrize("cmd,args,key", [
    ("list_groups", {}, "e.locked"),
    ("list_group_favorites", {}, "e.locked"),
    ("create_group", {"name": "Work"}, "e.locked"),
    ("create_group", {"name": " \t "}, "e.groupNameEmpty"),  # the name is checked first
    ("rename_group", {"from": "A", "to": "B"}, "e.locked"),
    ("rename_group", {"from": "A", "to": ""}, "e.groupNameEmpty"),
    ("delete_group", {"name": "A"}, "e.locked"),
    ("reorder_groups", {"order": ["A"]}, "e.locked"),
    ("toggle_group_favorite", {"name": "A"}, "e.locked"),
])
def test_a_locked_vault(locked, cmd, args, key):
    assert locked.err(cmd, args) == key


@pytest.mark.parametrize("cmd,args", [
    ("create_group", {"name": "New"}),
    ("rename_group", {"from": "A", "to": "Z"}),
    ("delete_group", {"name": "A"}),
    ("reorder_groups", {"order": ["B", "A"]}),
    ("toggle_group_favorite", {"name": "A"}),  # pinned: the undo pins it again
    ("toggle_group_favorite", {"name": "B"}),  # not pinned: the undo unpins it
])
def test_a_failed_write_changes_nothing(vault, cmd, args):
    make_groups(vault, "A", "B")
    assert vault.ok("toggle_group_favorite", name="A") is True
    add(vault, "in A", group="A")
    state = (groups_of(vault), vault.ok("list_entries"))
    before = vault_bytes(vault)
    block_writes(vault)
    assert vault.err(cmd, args) == "e.internal"
    assert (groups_of(vault), vault.ok("list_entries")) == state
    assert vault_bytes(vault) == before
