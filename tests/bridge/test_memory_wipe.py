"""After lock, no secret the driver saw is left in its memory: the raw lines,
argument trees, answer texts and store records that held them are wiped."""
import base64
import re
import secrets

import pytest

CODE = re.compile(r"^[A-Z2-7]{4}(-[A-Z2-7]{4}){7}$")


def fresh(prefix):
    # Random per run, so no copy can come from the program's own image.
    return prefix + secrets.token_hex(14)


def needles(secret):
    """The whole secret and both its ends: a freed block keeps all but its
    first bytes, so a copy whose head was overwritten is still found."""
    data = secret if isinstance(secret, bytes) else secret.encode()
    return {data, data[:12], data[-12:]}


def writable_regions(pid):
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            start, end = (int(x, 16) for x in fields[0].split("-"))
            name = fields[5] if len(fields) > 5 else ""
            if "w" in fields[1] and name not in ("[vvar]", "[vsyscall]"):
                yield start, end, name


# Larger mappings are a sanitizer's shadow memory (terabytes, reserved), which
# holds no program data; the driver's own heap never comes near this.
LARGEST_REGION = 1 << 38
CHUNK = 64 << 20
OVERLAP = 256  # longer than any needle, so none is split unseen


def blocks(mem, start, end):
    """The region in chunks that overlap, each with its address."""
    at = start
    while at < end:
        mem.seek(at)
        yield at, mem.read(min(CHUNK + OVERLAP, end - at))
        at += CHUNK


def scan(pid, found_in):
    """Names of the secrets found in the writable memory of `pid`, with where."""
    hits = []
    with open(f"/proc/{pid}/mem", "rb", buffering=0) as mem:
        for start, end, name in writable_regions(pid):
            if end - start > LARGEST_REGION:
                continue
            found = set()
            try:
                for base, block in blocks(mem, start, end):
                    for label, patterns in found_in.items():
                        if label in found:
                            continue
                        for pattern in patterns:
                            at = block.find(pattern)
                            if at >= 0:
                                hits.append((label, hex(base + at), name or "anonymous"))
                                found.add(label)
                                break
            except OSError:
                continue
    return hits


# On one CPU, requests spread over more pool threads and each thread's last
# task is left standing: copies a later task would have overwritten show up.
@pytest.mark.parametrize("cpus", [(), ("taskset", "-c", "0")], ids=["any-cpu", "one-cpu"])
def test_no_secret_survives_lock(make_driver, cpus, tmp_path):
    driver = make_driver(prefix=cpus)
    vault_pw, totp_pw = fresh("vault-master-"), fresh("totp-master-")
    password, field, note = fresh("entry-pw-"), fresh("pin-field-"), "note line " + fresh("note-")
    totp_secret = base64.b32encode(secrets.token_bytes(20)).decode()

    vault_code = driver.ok("create_vault", masterPassword=vault_pw, level="normal", withRecovery=True)
    totp_code = driver.ok("create_totp", masterPassword=totp_pw, withRecovery=True)
    assert CODE.match(vault_code) and CODE.match(totp_code)

    entry = {"name": "bank", "username": "me", "password": password, "url": "https://bank.example",
             "note": note, "fields": [{"label": "PIN", "value": field, "secret": True}]}
    entry_id = driver.ok("add_entry", input=entry)
    assert driver.ok("reveal_password", id=entry_id) == password
    assert driver.ok("toggle_favorite", id=entry_id) is True
    assert driver.ok("update_entry", id=entry_id, input={**entry, "name": "bank 2"}) is None
    # Short enough to live inside the string object rather than on the heap.
    short = "k" + secrets.token_hex(6)
    short_id = driver.ok("add_entry", input={**entry, "name": "pin", "password": short, "note": ""})
    assert driver.ok("reveal_password", id=short_id) == short
    rows = driver.ok("list_entries")
    assert rows[0]["note"] == note and rows[0]["fields"][0]["value"] == field
    generated = driver.ok("generate_password", options={
        "length": 40, "lowercase": True, "uppercase": True, "digits": True, "symbols": False})
    phrase = driver.ok("generate_passphrase", options={
        "words": 8, "separator": "-", "capitalize": True, "number": True})

    account = {"label": "mail", "issuer": "Example", "secret": totp_secret, "digits": 6, "period": 30}
    account_id = driver.ok("add_totp", input=account)
    assert [a["id"] for a in driver.ok("list_totp")] == [account_id]
    assert [c["id"] for c in driver.ok("totp_codes")] == [account_id]

    # An import: a quoted password read in pieces around its doubled quotes, a
    # second password column the import passes over, and a short password in
    # a row wider than the header.
    quoted = fresh("csv-quoted-")
    spare = fresh("csv-spare-")
    short_csv = "c" + secrets.token_hex(6)
    half = len(quoted) // 2
    csv_path = tmp_path / "import.csv"
    csv_path.write_text(
        "name,username,password,password\n"
        f'quoted,me,"{quoted[:half]}""{quoted[half:]}",{spare}\n'
        f"short,me,{short_csv},x,extra,cells,past,the,header\n")
    assert driver.send({"dialog": str(csv_path)}) == {"ok": None}
    assert driver.ok("import_csv") == 2
    csv_path.unlink()

    # A second session of each store: unlock reads the records back from the files.
    assert driver.ok("lock_vault") is None and driver.ok("lock_totp") is None
    assert driver.ok("unlock_vault", masterPassword=vault_pw) is None
    assert driver.ok("unlock_totp", masterPassword=totp_pw) is None
    assert driver.ok("reveal_password", id=entry_id) == password
    assert driver.ok("reveal_password", id=short_id) == short
    assert driver.ok("list_entries")[0]["fields"][0]["value"] == field
    assert len(driver.ok("totp_codes")) == 1
    # The scan sees the heap: the open stores still hold their records.
    assert {hit[0] for hit in scan(driver.proc.pid, {"entry password": needles(password),
                                                     "authenticator secret": needles(totp_secret)})} == \
        {"entry password", "authenticator secret"}
    assert driver.ok("lock_vault") is None and driver.ok("lock_totp") is None
    assert driver.ok("is_unlocked") is False and driver.ok("totp_is_unlocked") is False

    known = {
        "vault master password": needles(vault_pw),
        "authenticator master password": needles(totp_pw),
        # As answered, and as the key derivation takes it (without the dashes).
        "vault recovery code": needles(vault_code) | needles(vault_code.replace("-", "")),
        "authenticator recovery code": needles(totp_code) | needles(totp_code.replace("-", "")),
        "entry password": needles(password),
        "short entry password": {short.encode()},
        "imported quoted password": needles(quoted[:half] + '"' + quoted[half:]),
        "imported password's first part": needles(quoted[:half]),
        "imported spare password": needles(spare),
        "imported short password": {short_csv.encode()},
        "secret field": needles(field),
        "note": needles(note),
        "generated password": needles(generated),
        "generated passphrase": needles(phrase),
        "authenticator secret": needles(totp_secret),
        "authenticator key bytes": needles(base64.b32decode(totp_secret)),
    }
    hits = scan(driver.proc.pid, known)
    assert not hits, "secrets left after lock:\n" + "\n".join(f"{n} at {a} in {m}" for n, a, m in hits)
