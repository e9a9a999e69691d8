"""Files that an independent Argon2id and XChaCha20-Poly1305 (Debian's
python3-argon2 and python3-nacl) read and write the same way we do."""
import base64
import json
import os

from argon2.low_level import Type, hash_secret_raw
from nacl.bindings import (crypto_aead_xchacha20poly1305_ietf_decrypt,
                           crypto_aead_xchacha20poly1305_ietf_encrypt)

PW = "interop pass"


def kdf(secret, salt, mem, iterations, lanes):
    return hash_secret_raw(secret.encode(), salt, time_cost=iterations, memory_cost=mem, parallelism=lanes,
                           hash_len=32, type=Type.ID, version=19)


def unwrap(secret, doc, prefix, mem, iterations, lanes):
    b = lambda k: base64.b64decode(doc[prefix + k], validate=True)  # noqa: E731
    kek = kdf(secret, b("salt"), mem, iterations, lanes)
    return crypto_aead_xchacha20poly1305_ietf_decrypt(b("wrap"), None, b("nonce"), kek)


def test_python_opens_a_vault_we_wrote(driver):
    code = driver.ok("create_vault", masterPassword=PW, level="normal", withRecovery=True)
    assert driver.ok("create_group", name="Travail") is None
    doc = json.loads((driver.data_dir / "notes.dat").read_text())

    key = unwrap(PW, doc, "pw_", doc["kdf_mem_kib"], doc["kdf_iterations"], doc["kdf_parallelism"])
    normalized = "".join(c for c in code if c.isascii() and c.isalnum()).upper()
    assert unwrap(normalized, doc, "rec_", 65536, 3, 1) == key
    assert len(key) == 32

    payload = crypto_aead_xchacha20poly1305_ietf_decrypt(
        base64.b64decode(doc["data_ct"]), None, base64.b64decode(doc["data_nonce"]), key)
    assert payload == b'{"entries":[],"groups":["Travail"],"fav_groups":[]}'


def test_a_version_one_file_from_python_is_migrated(driver):
    salt = os.urandom(8)
    nonce = os.urandom(24)
    payload = json.dumps({"entries": [], "groups": ["Perso"], "fav_groups": ["Perso"]}).encode()
    key = kdf(PW, salt, 1024, 2, 2)
    ciphertext = crypto_aead_xchacha20poly1305_ietf_encrypt(payload, None, nonce, key)
    v1 = {"version": 1, "level": "parano", "kdf_mem_kib": 1024, "kdf_iterations": 2, "kdf_parallelism": 2,
          "salt": base64.b64encode(salt).decode(), "nonce": base64.b64encode(nonce).decode(),
          "ciphertext": base64.b64encode(ciphertext).decode()}
    driver.data_dir.mkdir(parents=True)
    path = driver.data_dir / "notes.dat"
    path.write_text(json.dumps(v1))

    assert driver.err("unlock_vault", masterPassword="wrong") == "e.wrongPassword"
    assert json.loads(path.read_text()) == v1
    assert driver.ok("unlock_vault", masterPassword=PW) is None
    assert driver.ok("vault_level") == "parano"
    assert driver.ok("has_recovery") is False

    doc = json.loads(path.read_text())
    assert doc["version"] == 2 and doc["level"] == "parano"
    assert (doc["kdf_mem_kib"], doc["kdf_iterations"], doc["kdf_parallelism"]) == (1024, 2, 2)
    assert doc["rec_wrap"] == ""
    data_key = unwrap(PW, doc, "pw_", 1024, 2, 2)
    plain = crypto_aead_xchacha20poly1305_ietf_decrypt(
        base64.b64decode(doc["data_ct"]), None, base64.b64decode(doc["data_nonce"]), data_key)
    assert json.loads(plain) == {"entries": [], "groups": ["Perso"], "fav_groups": ["Perso"]}

    assert driver.ok("lock_vault") is None
    assert driver.ok("unlock_vault", masterPassword=PW) is None
    assert json.loads(path.read_text())["pw_wrap"] == doc["pw_wrap"]  # version 2 now: nothing rewritten
