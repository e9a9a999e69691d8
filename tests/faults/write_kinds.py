"""The kinds of write the fault tests interrupt, on a small template home: a
vault and an authenticator store of the cheapest cost (migrated from layout 1
files written here), a settings file and a backup.

Each kind says which stores it opens first, what it prepares in the copied
home, the request itself, and a follow-up write that must work afterwards.
`view` reads everything a user could see, so a test compares it with the
state before and after a complete write."""
import base64
import collections
import json
import os
import shutil

from nacl.bindings import crypto_aead_xchacha20poly1305_ietf_encrypt

import totp_interop as ti
from bridge_client import IDENTIFIER, Driver

PW = "fault password"
PW2 = "fault password two"
VAULT = "notes.dat"
SETTINGS = "config.json"

# Counted by the tests, printed at the end of the run.
TALLY = collections.Counter()


def entry(name, password, group=""):
    return {"name": name, "username": name + "@mail.test", "password": password, "url": "https://" + name + ".test",
            "note": "", "group": group, "kind": "login", "fields": []}


def write_v1_vault(path, level="fort"):
    """A layout-1 vault at 8 KiB and one pass; unlocking migrates it and keeps the cost."""
    salt, nonce = os.urandom(16), os.urandom(24)
    key = ti.derive(PW, salt, 8, 1, 1)
    payload = json.dumps({"entries": [], "groups": ["G"], "fav_groups": []}).encode()
    ct = crypto_aead_xchacha20poly1305_ietf_encrypt(payload, None, nonce, key)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps({
        "version": 1, "level": level, "kdf_mem_kib": 8, "kdf_iterations": 1, "kdf_parallelism": 1,
        "salt": base64.b64encode(salt).decode(), "nonce": base64.b64encode(nonce).decode(),
        "ciphertext": base64.b64encode(ct).decode()}))


def make_template(home):
    """Builds the template home; gives the ids the kinds refer to."""
    data = home / "data" / IDENTIFIER
    write_v1_vault(data / VAULT)
    ti.write_v1(data / ti.TOTP_FILE, PW, [])
    d = Driver(home)
    try:
        assert d.ok("unlock_vault", masterPassword=PW) is None
        assert d.ok("unlock_totp", masterPassword=PW) is None
        ids = {"alpha": d.ok("add_entry", input=entry("alpha", "a-secret", "G"))}
        d.send({"dialog": str(home / "backup.orvane")})
        assert d.ok("export_vault") is True
        for name in ("beta", "gamma"):
            ids[name] = d.ok("add_entry", input=entry(name, name + "-secret"))
        assert d.ok("add_totp", input={"label": "mail", "issuer": "Mail", "secret": "JBSWY3DPEHPK3PXP",
                                       "digits": 6, "period": 30})
        assert d.ok("set_discreet", on=False) is None
    finally:
        assert d.close() == 0
    (home / "import.csv").write_text("name,url,username,password,note\r\n"
                                     "imported,https://imp.test,imp,imp-secret,\r\n"
                                     "second,https://two.test,two,two-secret,a note\r\n")
    (home / "elsewhere").mkdir()
    return ids


def copy_home(template, home):
    shutil.copytree(template, home, symlinks=True, dirs_exist_ok=True)


def unlock_any(d):
    """Unlocks the vault with whichever of the two passwords opens it."""
    for pw in (PW, PW2):
        answer = d.call("unlock_vault", masterPassword=pw)
        if "ok" in answer:
            return pw
        assert answer == {"err": "e.wrongPassword"}, answer
    return None


def view(d, home):
    """Everything readable through the driver, with the write-time ids and
    times left out and the home folder's path as "~"."""
    out = {"location": d.ok("vault_location").replace(str(home), "~")}
    out["vault"] = d.ok("vault_exists")
    if out["vault"]:
        if not d.ok("is_unlocked"):
            out["opens_with"] = unlock_any(d)
        if d.ok("is_unlocked"):
            rows = d.ok("list_entries")
            out["entries"] = [
                {**{k: v for k, v in r.items() if k not in ("id", "modified", "password_modified")},
                 "password": d.ok("reveal_password", id=r["id"])} for r in rows]
            out["groups"] = d.ok("list_groups")
            out["level"] = d.ok("vault_level")
            out["recovery"] = d.ok("has_recovery")
    if d.ok("totp_exists"):
        if not d.ok("totp_is_unlocked"):
            assert d.ok("unlock_totp", masterPassword=PW) is None
        out["totp"] = [{k: v for k, v in a.items() if k != "id"} for a in d.ok("list_totp")]
    settings = d.data_dir / SETTINGS
    out["settings"] = json.loads(settings.read_text()) if settings.exists() else None
    if out["settings"] and out["settings"].get("vault_path"):
        out["settings"]["vault_path"] = out["settings"]["vault_path"].replace(str(home), "~")
    return out


def in_memory(v):
    """The part of a view that an open driver answers from memory."""
    return {k: v for k, v in v.items() if k != "opens_with"}


class Kind:
    def __init__(self, name, request, opens=("vault",), dialog=None, before=None, then=None):
        self.name = name
        self.request = request      # (ids, home) -> (cmd, args)
        self.opens = opens
        self.dialog = dialog        # home -> path queued for the file dialog
        self.before = before        # home -> None, run on the copied home
        self.then = then or add_after

    def prepare(self, home):
        if self.before:
            self.before(home)

    def open(self, d):
        """Opens the stores the write needs and queues its dialog answer."""
        if "vault" in self.opens:
            assert d.ok("unlock_vault", masterPassword=PW) is None
        if "totp" in self.opens:
            assert d.ok("unlock_totp", masterPassword=PW) is None
        if self.dialog:
            assert d.send({"dialog": str(self.dialog(d.home))}) == {"ok": None}

    def line(self, ids, home, request_id):
        cmd, args = self.request(ids, home)
        return json.dumps({"id": request_id, "cmd": cmd, "args": args})


def add_after(d):
    """The next vault write; gives the view change it must make."""
    if d.ok("vault_exists") and not d.ok("is_unlocked"):
        unlock_any(d)
    if not d.ok("vault_exists"):
        assert d.ok("create_vault", masterPassword=PW, level="normal", withRecovery=False) is None
    assert isinstance(d.ok("add_entry", input=entry("after", "after-secret")), str)
    return lambda v: any(e["name"] == "after" and e["password"] == "after-secret" for e in v["entries"])


def add_totp_after(d):
    if not d.ok("totp_is_unlocked"):
        assert d.ok("unlock_totp", masterPassword=PW) is None
    assert isinstance(d.ok("add_totp", input={"label": "after", "issuer": "", "secret": "JBSWY3DP", "digits": 6,
                                              "period": 30}), str)
    return lambda v: {"label": "after", "issuer": ""} in v["totp"]


def discreet_after(d):
    assert d.ok("set_discreet", on=False) is None
    return lambda v: v["settings"]["discreet"] is False


def remove_vault(home):
    (home / "data" / IDENTIFIER / VAULT).unlink()


KINDS = [
    Kind("entry add", lambda ids, home: ("add_entry", {"input": entry("delta", "d-secret", "G")})),
    Kind("entry update", lambda ids, home: ("update_entry", {"id": ids["alpha"],
                                                             "input": entry("alpha2", "changed", "H")})),
    Kind("reorder", lambda ids, home: ("reorder_entries", {"order": [{"id": ids["gamma"], "group": "H"},
                                                                     {"id": ids["alpha"], "group": ""}]})),
    Kind("csv import", lambda ids, home: ("import_csv", {}), dialog=lambda home: home / "import.csv"),
    Kind("password change", lambda ids, home: ("change_master_password", {"current": PW, "new": PW2})),
    Kind("level change", lambda ids, home: ("change_level", {"masterPassword": PW, "level": "normal"})),
    Kind("recovery set-up", lambda ids, home: ("setup_recovery", {})),
    Kind("authenticator add", lambda ids, home: ("add_totp", {"input": {
        "label": "new", "issuer": "Bank", "secret": "GEZDGNBVGY3TQOJQ", "digits": 8, "period": 60}}),
        opens=("totp",), then=add_totp_after),
    Kind("settings change", lambda ids, home: ("set_discreet", {"on": True}), opens=(), then=discreet_after),
    Kind("create", lambda ids, home: ("create_vault", {"masterPassword": PW, "level": "normal",
                                                       "withRecovery": False}),
         opens=(), before=remove_vault),
    Kind("restore", lambda ids, home: ("restore_vault", {}), dialog=lambda home: home / "backup.orvane"),
    Kind("move", lambda ids, home: ("change_vault_location", {}), dialog=lambda home: home / "elsewhere"),
]

KIND_IDS = [k.name.replace(" ", "-") for k in KINDS]


def leftovers(home):
    return sorted(str(p.relative_to(home)) for p in home.rglob("*.tmp"))
