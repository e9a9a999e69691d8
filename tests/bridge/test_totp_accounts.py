"""Authenticator accounts and codes through the driver, failed writes, and a
file we wrote read back by an independent implementation."""
import json

import pytest

import totp_interop as ti
from conftest import IDENTIFIER
from contents_support import Clock

PW = "correct horse"
NOW = 1767225615  # 2026-01-01 00:00:15 UTC, frozen by faketime
FROZEN = ("faketime", "-f", "2026-01-01 00:00:15")


def account(secret="JBSWY3DPEHPK3PXP", digits=6, period=30, label="mail", issuer="Example"):
    return {"label": label, "issuer": issuer, "secret": secret, "digits": digits, "period": period}


@pytest.fixture
def frozen(make_driver):
    d = make_driver(prefix=FROZEN)
    d.ok("create_totp", masterPassword=PW, withRecovery=False)
    return d


def totp_file(d):
    return d.data_dir / ti.TOTP_FILE


def test_add_list_codes_delete(frozen):
    d = frozen
    ids = [
        d.ok("add_totp", input=account("jbsw y3dp-ehpk\u00a03pxp", 0, 0)),
        d.ok("add_totp", input=account("JBSWY3DPEHPK3PXP", label="same")),
        d.ok("add_totp", input=account("GEZDGNBVGY3TQOJQ", 8, 60, label="bank", issuer="")),
        d.ok("add_totp", input=account("GEZDGNBVGY3TQOJQ", 9, 45, label="nine")),
    ]
    assert all(len(i) == 16 for i in ids) and len(set(ids)) == 4
    assert d.ok("list_totp") == [
        {"id": ids[0], "label": "mail", "issuer": "Example"},
        {"id": ids[1], "label": "same", "issuer": "Example"},
        {"id": ids[2], "label": "bank", "issuer": ""},
        {"id": ids[3], "label": "nine", "issuer": "Example"},
    ]
    stored = ti.open_v2(totp_file(d).read_text(), password=PW)
    assert [(e["secret"], e["digits"], e["period"]) for e in stored] == [
        ("JBSWY3DPEHPK3PXP", 6, 30), ("JBSWY3DPEHPK3PXP", 6, 30),
        ("GEZDGNBVGY3TQOJQ", 8, 60), ("GEZDGNBVGY3TQOJQ", 9, 45)]

    want = [{"id": e["id"], "code": ti.code(e["secret"], e["digits"], e["period"], NOW),
             "remaining": e["period"] - NOW % e["period"], "period": e["period"]} for e in stored]
    assert d.ok("totp_codes") == want
    assert want[0]["remaining"] == 15 and want[2]["remaining"] == 45

    before = totp_file(d).read_text()
    assert d.err("delete_totp", id=ids[1][:-1]) == "e.entryNotFound"
    assert totp_file(d).read_text() == before
    assert d.ok("delete_totp", id=ids[1]) is None
    assert [r["id"] for r in d.ok("list_totp")] == [ids[0], ids[2], ids[3]]
    assert [e["id"] for e in ti.open_v2(totp_file(d).read_text(), password=PW)] == [ids[0], ids[2], ids[3]]


INVALID_SECRETS = ["A", "====", "", " - ", "JBSWY3D1", "JBSWY3D8", "JBSW\u00e9Y3DP", "JBSW_Y3DP"]


def test_refused_accounts(frozen):
    d = frozen
    before = totp_file(d).read_text()
    for secret in INVALID_SECRETS:
        assert d.err("add_totp", input=account(secret)) == "e.invalidSecret", secret
    assert d.err("add_totp", input=account(digits=10)) == "e.invalidSecret"
    assert d.ok("list_totp") == []
    assert totp_file(d).read_text() == before


ARG_ERRORS = [
    ({"input": account(digits=6.5)}, "invalid type: floating point `6.5`, expected u32"),
    ({"input": account(digits=-1)}, "invalid value: integer `-1`, expected u32"),
    ({"input": account(period=4294967296)}, "invalid value: integer `4294967296`, expected u32"),
    ({"input": ["l", "i", "JBSWY3DP", 6]}, "invalid length 4, expected struct TotpInput with 5 elements"),
    ({"input": "JBSWY3DP"}, 'invalid type: string "JBSWY3DP", expected struct TotpInput'),
    ({}, "command add_totp missing required key input"),
]


def test_argument_texts(frozen):
    for args, reason in ARG_ERRORS:
        assert frozen.err("add_totp", args) == f"invalid args `input` for command `add_totp`: {reason}"
    assert frozen.err("create_totp", {"masterPassword": PW, "withRecovery": "true"}) == (
        "invalid args `withRecovery` for command `create_totp`: "
        'invalid type: string "true", expected a boolean')
    assert frozen.ok("add_totp", input=["l", "i", "JBSWY3DP", 6, 30])
    assert frozen.ok("lock_totp", unrelated=1) is None


def test_failed_writes_change_nothing(frozen):
    d = frozen
    d.ok("setup_totp_recovery")
    kept = d.ok("add_totp", input=account())
    path = totp_file(d)
    before = path.read_bytes()
    (d.data_dir / "cache.dat.tmp").mkdir()
    for cmd, args in [("add_totp", {"input": account(label="lost")}),
                      ("delete_totp", {"id": kept}),
                      ("setup_totp_recovery", {}),
                      ("remove_totp_recovery", {}),
                      ("reset_totp_master_password", {"new": "never"}),
                      ("change_totp_master_password", {"current": PW, "new": "never"})]:
        assert d.err(cmd, args) == "e.internal", cmd
        assert path.read_bytes() == before, cmd
    assert [r["id"] for r in d.ok("list_totp")] == [kept]
    assert d.ok("has_totp_recovery") is True
    (d.data_dir / "cache.dat.tmp").rmdir()
    # Memory matches the file: the old password still re-keys, the recovery wrap is still there.
    assert d.ok("change_totp_master_password", current=PW, new="after") is None
    assert ti.open_v2(path.read_text(), password="after")[0]["id"] == kept


def test_failed_create_leaves_nothing(make_driver, tmp_path):
    (tmp_path / "data" / IDENTIFIER / "cache.dat.tmp").mkdir(parents=True)
    d = make_driver()
    assert d.err("create_totp", masterPassword=PW, withRecovery=False) == "e.internal"
    assert d.ok("totp_exists") is False
    assert d.ok("totp_is_unlocked") is False


# RFC 6238 appendix B, SHA-1: (time, 8-digit code, seconds left in the step).
RFC_SECRET = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"  # "12345678901234567890"
RFC_TIMES = [
    (59, "94287082", 1), (1111111109, "07081804", 1), (1111111111, "14050471", 29),
    (1234567890, "89005924", 30), (2000000000, "69279037", 10), (20000000000, "65353130", 10),
]


def test_rfc6238_codes_at_the_published_times(make_driver, tmp_path):
    # The last time lies past 2262, where nanoseconds no longer fit 64 bits.
    clock = Clock(tmp_path / "faketime.rc", frozen=True, start=RFC_TIMES[0][0])
    d = make_driver(clock.env())
    d.ok("create_totp", masterPassword=PW, withRecovery=False)
    eight = d.ok("add_totp", input=account(RFC_SECRET, 8, 30))
    six = d.ok("add_totp", input=account(RFC_SECRET.lower(), 6, 0))
    for seconds, code, remaining in RFC_TIMES:
        clock.set(seconds)
        assert d.ok("totp_codes") == [
            {"id": eight, "code": code, "remaining": remaining, "period": 30},
            {"id": six, "code": code[2:], "remaining": remaining, "period": 30},
        ], seconds


def test_stored_digits_out_of_range_give_placeholders(make_driver, tmp_path):
    entries = [
        {"id": "z", "label": "", "issuer": "", "secret": "JBSWY3DPEHPK3PXP", "digits": 0, "period": 30},
        {"id": "big", "label": "", "issuer": "", "secret": "JBSWY3DPEHPK3PXP", "digits": 12, "period": 0},
        {"id": "bad", "label": "", "issuer": "", "secret": "JBSW1", "digits": 8, "period": 30},
        {"id": "ok", "label": "", "issuer": "", "secret": "JBSWY3DPEHPK3PXP", "digits": 7, "period": 30},
    ]
    ti.write_v1(tmp_path / "data" / IDENTIFIER / ti.TOTP_FILE, PW, entries)
    d = make_driver(prefix=FROZEN)
    assert d.ok("unlock_totp", masterPassword=PW) is None
    assert d.ok("totp_codes") == [
        {"id": "z", "code": "------", "remaining": 15, "period": 30},
        {"id": "big", "code": "---------", "remaining": 15, "period": 30},
        {"id": "bad", "code": "--------", "remaining": 15, "period": 30},
        {"id": "ok", "code": ti.code("JBSWY3DPEHPK3PXP", 7, 30, NOW), "remaining": 15, "period": 30},
    ]
    assert d.ok("totp_is_unlocked") is True
    assert len(d.ok("list_totp")) == 4


def test_independent_reader_opens_our_file(frozen):
    d = frozen
    code = d.ok("setup_totp_recovery")
    secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
    d.ok("add_totp", input=account(secret.lower(), 8, 30, label="\u00e9t\u00e9 \"q\" \\"))
    text = totp_file(d).read_text()
    by_password = ti.open_v2(text, password=PW)
    assert by_password == ti.open_v2(text, recovery=code)
    [entry] = by_password
    assert entry["label"] == "\u00e9t\u00e9 \"q\" \\" and entry["secret"] == secret
    [row] = d.ok("totp_codes")
    assert row["code"] == ti.code(secret, 8, 30, NOW)
