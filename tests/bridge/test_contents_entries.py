"""Entry commands through the driver: list, reveal, add, update, delete, pin, reorder."""
import re

import pytest

from contents_support import (  # noqa: F401  (fixtures)
    add, block_writes, clock, entry_input, locked, open_vault, timed_vault, vault, vault_bytes,
    vault_template,
)

ID = re.compile(r"^[A-Za-z0-9_-]{16}$")
ROW_KEYS = ["id", "name", "username", "url", "note", "group", "modified", "favorite", "kind", "fields",
            "password_modified"]


def test_add_appends_a_full_row_without_password(timed_vault, clock):
    v = timed_vault
    assert v.ok("list_entries") == []
    first = add(v, "alpha")
    fields = [{"label": "PIN", "value": "1234", "secret": True}, {"label": "Hint", "value": "x"}]
    second = add(v, "beta", "s3cret", group=" Not a group ", kind="note", fields=fields, favorite=True)
    assert ID.match(first) and ID.match(second) and first != second
    rows = v.ok("list_entries")
    assert [r["id"] for r in rows] == [first, second]
    assert list(rows[1]) == ROW_KEYS
    assert rows[1]["name"] == "beta" and rows[1]["username"] == "u-beta" and rows[1]["url"] == "https://beta"
    assert rows[1]["group"] == " Not a group " and rows[1]["kind"] == "note" and rows[1]["favorite"] is False
    assert rows[1]["fields"] == [{"label": "PIN", "value": "1234", "secret": True},
                                 {"label": "Hint", "value": "x", "secret": False}]
    assert clock.near(rows[1]["modified"]) and clock.near(rows[1]["password_modified"])
    assert rows[0]["group"] == "" and rows[0]["kind"] == "" and rows[0]["fields"] == []
    assert v.ok("reveal_password", id=second) == "s3cret"


def test_changes_are_in_the_file_before_the_answer(vault, make_driver, vault_template):
    before = vault_bytes(vault)
    entry = add(vault, "kept", "pässwörd ✓")
    assert vault_bytes(vault) != before
    listed = vault.ok("list_entries")
    vault.close()
    again = make_driver()
    assert again.ok("unlock_vault", masterPassword="correct horse battery") is None
    assert again.ok("list_entries") == listed
    assert again.ok("reveal_password", id=entry) == "pässwörd ✓"


@pytest.mark.parametrize("cmd,args", [
    ("list_entries", {}),
    ("reveal_password", {"id": "x"}),
    ("add_entry", {"input": entry_input("a")}),
    ("update_entry", {"id": "x", "input": entry_input("a")}),
    ("delete_entry", {"id": "x"}),
    ("toggle_favorite", {"id": "x"}),
    ("reorder_entries", {"order": []}),
])
def test_a_locked_vault_answers_locked(locked, cmd, args):
    before = vault_bytes(locked)
    assert locked.err(cmd, args) == "e.locked"
    assert vault_bytes(locked) == before


@pytest.mark.parametrize("cmd,args", [
    ("reveal_password", {"id": "nope"}),
    ("update_entry", {"id": "nope", "input": entry_input("a")}),
    ("delete_entry", {"id": "nope"}),
    ("toggle_favorite", {"id": "nope"}),
])
def test_an_unknown_id_changes_and_writes_nothing(vault, cmd, args):
    add(vault, "only")
    listed, before = vault.ok("list_entries"), vault_bytes(vault)
    # Ids match byte for byte: a prefix or another case is another id.
    for unknown in ["nope", listed[0]["id"][:-1], listed[0]["id"].lower() + "-"]:
        assert vault.err(cmd, {**args, "id": unknown}) == "e.entryNotFound"
    assert vault.ok("list_entries") == listed and vault_bytes(vault) == before


def test_update_replaces_contents_and_stamps_times(timed_vault, clock):
    v = timed_vault
    fields = [{"label": "a", "value": "b", "secret": False}]
    first, target, last = add(v, "one"), add(v, "two", "old", fields=fields), add(v, "three")
    assert v.ok("toggle_favorite", id=target) is True
    added = clock.now

    clock.set(added + 10_000)
    assert v.ok("update_entry", id=target, input=entry_input("deux", "old", group="G", kind="login")) is None
    rows = v.ok("list_entries")
    row = rows[1]
    assert [r["id"] for r in rows] == [first, target, last]
    assert (row["name"], row["group"], row["kind"], row["fields"], row["favorite"]) == ("deux", "G", "login", [], True)
    assert clock.near(row["modified"])
    assert added - 1 <= row["password_modified"] < added + 10  # same password: kept

    clock.set(added + 20_000)
    assert v.ok("update_entry", id=target, input=entry_input("deux", "new")) is None
    row = v.ok("list_entries")[1]
    assert clock.near(row["modified"]) and clock.near(row["password_modified"])
    assert v.ok("reveal_password", id=target) == "new"


def test_delete_keeps_the_others_in_order(vault):
    ids = [add(vault, n) for n in "abcd"]
    assert vault.ok("delete_entry", id=ids[1]) is None
    assert [r["id"] for r in vault.ok("list_entries")] == [ids[0], ids[2], ids[3]]
    assert vault.err("reveal_password", id=ids[1]) == "e.entryNotFound"


def test_toggle_favorite_flips_and_leaves_times(timed_vault, clock):
    v = timed_vault
    entry = add(v, "fav")
    before = v.ok("list_entries")[0]
    clock.set(clock.now + 50_000)
    files = []
    for expected in [True, False]:
        assert v.ok("toggle_favorite", id=entry) is expected
        files.append(vault_bytes(v))
    after = v.ok("list_entries")[0]
    assert after == before and files[0] != files[1]


def test_reorder_places_named_entries_then_the_rest(vault):
    a, b, c, d = (add(vault, n, group="G") for n in "abcd")
    order = [{"id": c, "group": ""}, {"id": "unknown", "group": "X"}, {"id": a, "group": "H"},
             {"id": c, "group": "ignored"}]
    assert vault.ok("reorder_entries", order=order) is None
    rows = vault.ok("list_entries")
    assert [(r["id"], r["group"]) for r in rows] == [(c, ""), (a, "H"), (b, "G"), (d, "G")]
    # The array form of EntryOrder is read too; an empty request keeps everything.
    assert vault.ok("reorder_entries", order=[[d, "Z"]]) is None
    assert [(r["id"], r["group"]) for r in vault.ok("list_entries")] == [(d, "Z"), (c, ""), (a, "H"), (b, "G")]
    before = vault.ok("list_entries")
    assert vault.ok("reorder_entries", order=[]) is None
    assert vault.ok("list_entries") == before


def test_reorder_with_a_bad_element_is_refused_whole(vault):
    a, b = add(vault, "a"), add(vault, "b")
    before = vault_bytes(vault)
    assert vault.err("reorder_entries", order=[{"id": b, "group": ""}, {"id": a}]) == (
        "invalid args `order` for command `reorder_entries`: missing field `group`")
    assert [r["id"] for r in vault.ok("list_entries")] == [a, b] and vault_bytes(vault) == before


@pytest.mark.parametrize("cmd,args", [
    ("add_entry", lambda ids: {"input": entry_input("new")}),
    ("update_entry", lambda ids: {"id": ids[0], "input": entry_input("changed", "other")}),
    ("delete_entry", lambda ids: {"id": ids[1]}),
    ("toggle_favorite", lambda ids: {"id": ids[0]}),
    ("reorder_entries", lambda ids: {"order": [{"id": ids[1], "group": "moved"}]}),
])
def test_a_failed_write_changes_nothing(vault, cmd, args):
    ids = [add(vault, "first", "one"), add(vault, "second", "two", group="G")]
    listed, before = vault.ok("list_entries"), vault_bytes(vault)
    block_writes(vault)
    assert vault.err(cmd, args(ids)) == "e.internal"
    assert vault.ok("list_entries") == listed
    assert [vault.ok("reveal_password", id=i) for i in ids] == ["one", "two"]
    assert vault_bytes(vault) == before
