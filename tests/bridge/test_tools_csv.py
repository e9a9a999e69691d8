"""import_csv through the driver: exports of common password managers and
browsers, the hard cases of the format, and the all-or-nothing write."""
import pytest

from contents_support import (  # noqa: F401  (fixtures)
    add, block_writes, locked, open_vault, vault, vault_bytes, vault_template,
)


def imported(d, tmp_path, data, name="export.csv"):
    """Imports `data` (text or bytes) through the file dialog; gives the answer."""
    path = tmp_path / name
    path.write_bytes(data.encode() if isinstance(data, str) else data)
    assert d.send({"dialog": str(path)}) == {"ok": None}
    return d.call("import_csv")


def entries(d):
    """(name, username, password, url, note, group, kind) of every entry, in stored order."""
    return [(e["name"], e["username"], d.ok("reveal_password", id=e["id"]), e["url"], e["note"], e["group"],
             e["kind"]) for e in d.ok("list_entries")]


EXPORTS = {
    "chrome": (
        "name,url,username,password,note\r\n"
        "example.com,https://example.com/login,alice,s3cr3t,\r\n"
        "bank,https://bank.test/,bob,\"pa,ss\"\"word\",\"two\r\nlines\"\r\n",
        [("example.com", "alice", "s3cr3t", "https://example.com/login", "", "", "login"),
         ("bank", "bob", 'pa,ss"word', "https://bank.test/", "two\r\nlines", "", "login")]),
    "firefox": (
        '"url","username","password","httpRealm","formActionOrigin","guid","timeCreated","timeLastUsed",'
        '"timePasswordChanged"\n'
        '"https://mail.test","carol@mail.test","hunter2","","https://mail.test","{0b1c}","1700000000000",'
        '"1700000000000","1700000000000"\n'
        '"https://nouser.test","","pw","","","{0b1d}","1","1","1"\n',
        [("carol@mail.test", "carol@mail.test", "hunter2", "https://mail.test", "", "", "login"),
         ("https://nouser.test", "", "pw", "https://nouser.test", "", "", "login")]),
    "bitwarden": (
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\n"
        "Work,1,login,Jira,,,0,https://jira.test,dave,j1ra,otpauth://totp/x\n"
        ",,note,Wifi,\"SSID home\nkey 1234\",,0,,,,\n"
        "Work,,login,Wiki,,,0,https://wiki.test,dave,w1k1,\n",
        [("Jira", "dave", "j1ra", "https://jira.test", "", "Work", "login"),
         ("Wifi", "", "", "", "SSID home\nkey 1234", "", "note"),
         ("Wiki", "dave", "w1k1", "https://wiki.test", "", "Work", "login")]),
    "keepass": (
        '"Group","Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified","Created"\n'
        '"Root/Mail","Post"," erin ","p w ","  https://post.test  ","","","0","2024-01-01T00:00:00Z",""\n',
        [("Post", " erin ", "p w ", "https://post.test", "", "Root/Mail", "login")]),
    "1password": (
        "Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes\n"
        "Shop,https://shop.test,frank,sh0p,,false,false,retail,member 42\n",
        [("Shop", "frank", "sh0p", "https://shop.test", "member 42", "", "login")]),
    "lastpass": (
        "url,username,password,totp,extra,name,grouping,fav\n"
        "https://forum.test,gina,f0rum,,,Forum,Social,0\n"
        "http://sn,,,,\"NoteType:Server\nHostname:db\",DB box,Servers,0\n",
        [("Forum", "gina", "f0rum", "https://forum.test", "", "Social", "login"),
         ("DB box", "", "", "http://sn", "NoteType:Server\nHostname:db", "Servers", "note")]),
}


@pytest.mark.parametrize("source", EXPORTS)
def test_exports_of_other_managers(vault, tmp_path, source):
    text, want = EXPORTS[source]
    assert imported(vault, tmp_path, text) == {"ok": len(want)}
    assert entries(vault) == want
    items = vault.ok("list_entries")
    assert all(not e["favorite"] and e["fields"] == [] and e["modified"] > 0 for e in items)
    assert len({e["id"] for e in items}) == len(items)


def test_hard_cases_of_the_format(vault, tmp_path):
    data = (b"\xef\xbb\xbfTitle,User,Pass,Notes,Group\r"  # byte-order mark, CR-only records
            b"cr only,u1,p1,,\r"
            b"\"quoted, comma\",u2,\"line\rbreak\",,\r"
            b"bad \xff row,u3,p3,,\r"  # not UTF-8: dropped, the rest goes on
            b",,,just a note,\r"
            b",,secret only,,\r"
            b",,,,only a group\r"
            b",u4,,,\r")
    assert imported(vault, tmp_path, data) == {"ok": 5}
    assert entries(vault) == [
        ("cr only", "u1", "p1", "", "", "", "login"),
        ("quoted, comma", "u2", "line\rbreak", "", "", "", "login"),
        ("Import", "", "", "", "just a note", "", "note"),
        ("Import", "", "secret only", "", "", "", "login"),
        ("u4", "u4", "", "", "", "", "login"),
    ]


def test_groups_are_added_once_at_the_end(vault, tmp_path):
    assert vault.ok("create_group", name="Home") is None
    text = "name,group\na, Work \nb,Home\nc,Work\nd,Travel\n"
    assert imported(vault, tmp_path, text) == {"ok": 4}
    assert vault.ok("list_groups") == ["Home", "Work", "Travel"]
    assert [e["group"] for e in vault.ok("list_entries")] == ["Work", "Home", "Work", "Travel"]


@pytest.mark.parametrize("data,key", [
    (b"", "e.csvInvalid"),
    (b"foo,bar,baz\nx,y,z\n", "e.csvInvalid"),
    (b"na\xffme,url\nx,y\n", "e.csvInvalid"),
    (b"name,url,password\n", "e.csvEmpty"),
    (b"name,group\n,Work\n\xff,x\n", "e.csvEmpty"),
], ids=["empty file", "no known column", "header not UTF-8", "header only", "no usable row"])
def test_refused_files_change_nothing(vault, tmp_path, data, key):
    add(vault, "kept")
    before = vault_bytes(vault)
    assert imported(vault, tmp_path, data) == {"err": key}
    assert vault_bytes(vault) == before
    assert [e["name"] for e in vault.ok("list_entries")] == ["kept"]


def test_cancel_and_unreadable_choices(vault, tmp_path):
    assert vault.send({"dialog": None}) == {"ok": None}
    assert vault.ok("import_csv") == 0
    assert vault.ok("import_csv") == 0  # nothing queued: cancelled
    assert vault.send({"dialog": str(tmp_path / "missing.csv")}) == {"ok": None}
    assert vault.err("import_csv") == "e.internal"
    assert vault.send({"dialog": str(tmp_path)}) == {"ok": None}
    assert vault.err("import_csv") == "e.internal"
    assert vault.ok("list_entries") == []


def test_locked_vault_is_refused_before_the_dialog(locked, tmp_path):  # noqa: F811
    path = tmp_path / "x.csv"
    path.write_text("name\nA\n")
    assert locked.send({"dialog": str(path)}) == {"ok": None}
    assert locked.err("import_csv") == "e.locked"
    # The queued answer is still there: no dialog was shown.
    assert locked.ok("unlock_vault", masterPassword="correct horse battery") is None
    assert locked.ok("import_csv") == 1


def test_failed_write_rolls_everything_back(vault, tmp_path):
    assert vault.ok("create_group", name="Home") is None
    add(vault, "kept")
    before_file, before_entries = vault_bytes(vault), vault.ok("list_entries")
    block_writes(vault)
    assert imported(vault, tmp_path, "name,group\na,Work\nb,Home\n") == {"err": "e.internal"}
    assert vault_bytes(vault) == before_file
    assert vault.ok("list_entries") == before_entries
    assert vault.ok("list_groups") == ["Home"]
    assert vault.ok("list_group_favorites") == []
    # Once the write can go through, the same file imports whole.
    (vault.data_dir / "notes.dat.tmp").rmdir()
    assert imported(vault, tmp_path, "name,group\na,Work\nb,Home\n") == {"ok": 2}
    assert vault.ok("list_groups") == ["Home", "Work"]


def test_import_survives_a_restart(make_driver, vault_template, tmp_path):  # noqa: F811
    d = open_vault(make_driver, vault_template)
    assert imported(d, tmp_path, "name,password\nA,pa\nB,pb\n") == {"ok": 2}
    d.close()
    again = make_driver()  # same home: the written file, not the template
    assert again.ok("unlock_vault", masterPassword="correct horse battery") is None
    assert [(n, p) for n, _, p, *_ in entries(again)] == [("A", "pa"), ("B", "pb")]
