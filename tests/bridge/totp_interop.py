"""An independent reading and writing of the authenticator file, built only on
Debian's python3-argon2, python3-nacl and the standard library."""
import base64
import hashlib
import hmac
import json
import os
import struct

from argon2.low_level import Type, hash_secret_raw
from nacl.bindings import (
    crypto_aead_xchacha20poly1305_ietf_decrypt,
    crypto_aead_xchacha20poly1305_ietf_encrypt,
)

RECOVERY_COST = (65536, 3, 1)
TOTP_FILE = "cache.dat"


def b64(data):
    return base64.b64encode(data).decode()


def unb64(text):
    return base64.b64decode(text, validate=True)


def derive(secret, salt, mem_kib, iterations, lanes):
    return hash_secret_raw(secret.encode(), salt, iterations, mem_kib, lanes, 32, Type.ID, 19)


def unwrap(secret, salt, nonce, wrapped, cost):
    kek = derive(secret, unb64(salt), *cost)
    return crypto_aead_xchacha20poly1305_ietf_decrypt(unb64(wrapped), None, unb64(nonce), kek)


def normalize_code(code):
    return "".join(c for c in code if c.isascii() and c.isalnum()).upper()


def open_v2(text, password=None, recovery=None):
    """The accounts of a layout-2 file, opened by password or recovery code."""
    f = json.loads(text)
    if password is not None:
        key = unwrap(password, f["pw_salt"], f["pw_nonce"], f["pw_wrap"],
                     (f["kdf_mem_kib"], f["kdf_iterations"], f["kdf_parallelism"]))
    else:
        key = unwrap(normalize_code(recovery), f["rec_salt"], f["rec_nonce"], f["rec_wrap"], RECOVERY_COST)
    assert len(key) == 32
    plain = crypto_aead_xchacha20poly1305_ietf_decrypt(unb64(f["data_ct"]), None, unb64(f["data_nonce"]), key)
    return json.loads(plain)["entries"]


def write_v1(path, password, entries, cost=(8, 1, 1)):
    """A layout-1 file: the payload directly under the password's key. A small
    cost keeps the tests fast; the migrated file keeps it."""
    salt = os.urandom(16)
    nonce = os.urandom(24)
    key = derive(password, salt, *cost)
    payload = json.dumps({"entries": entries}, separators=(",", ":")).encode()
    ct = crypto_aead_xchacha20poly1305_ietf_encrypt(payload, None, nonce, key)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps({
        "version": 1, "kdf_mem_kib": cost[0], "kdf_iterations": cost[1], "kdf_parallelism": cost[2],
        "salt": b64(salt), "nonce": b64(nonce), "ciphertext": b64(ct),
    }))


def base32_key(secret):
    s = secret.replace("=", "").upper()
    s += "=" * (-len(s) % 8)
    return base64.b32decode(s)


def code(secret, digits, period, now):
    mac = hmac.new(base32_key(secret), struct.pack(">Q", now // period), hashlib.sha1).digest()
    offset = mac[19] & 15
    value = struct.unpack(">I", mac[offset:offset + 4])[0] & 0x7FFFFFFF
    return str(value % 10 ** digits).zfill(digits)
