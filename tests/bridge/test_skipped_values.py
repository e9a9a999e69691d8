"""Stored files with unknown keys whose values are nested deeper than the
readers' limit or hold bytes that are not UTF-8: both stores open them, since
only what is read is held to those limits; the same inside a read value is a
damaged file."""
import pytest

PW = "skipped values"

STORES = {
    "vault": ("notes.dat", ("create_vault", {"masterPassword": PW, "level": "fort", "withRecovery": False}),
              "lock_vault", ("unlock_vault", {"masterPassword": PW}), "e.corrupt"),
    "authenticator": ("cache.dat", ("create_totp", {"masterPassword": PW, "withRecovery": False}),
                      "lock_totp", ("unlock_totp", {"masterPassword": PW}), "e.totpCorrupt"),
}


def deep(depth, inner=b""):
    return b"[" * depth + inner + b"]" * depth


@pytest.mark.parametrize("name", sorted(STORES))
def test_skipped_values_open_and_read_values_are_refused(make_driver, name):
    file, create, lock, unlock, corrupt = STORES[name]
    d = make_driver()
    d.ok(*create)
    d.ok(lock)
    path = d.data_dir / file
    written = path.read_bytes()
    assert written.startswith(b"{\n")

    def with_member(member):
        return b"{\n  " + member + b",\n" + written[2:]

    skipped = [
        b'"zz": ' + deep(127),
        b'"zz": ' + deep(1000, b'"\xff\xfe", {"\xc0\xaf": "\xed\xa0\x80"}'),
        b'"zz": "caf\xe9", "zz": {"a": ' + deep(500) + b"}",
    ]
    for member in skipped:
        path.write_bytes(with_member(member))
        assert d.call(*unlock) == {"ok": None}, member[:40]
        d.ok(lock)

    read = [
        with_member(b'"\xff": 1'),  # a key of the file's own object is read
        written.replace(b'"version": 2', b'"version": ' + deep(1000, b"2")),
    ]
    for text in read:
        path.write_bytes(text)
        assert d.err(*unlock) == corrupt, text[:40]
    if name == "vault":
        path.write_bytes(written.replace(b'"fort"', b'"fo\xffrt"'))
        assert d.err(*unlock) == corrupt
