"""app_version, check_update and install_update against a loopback HTTPS
update server made here: a throwaway CA from the openssl CLI, packages signed
by Debian's minisign with the key the update test driver was built with
(BUILD/update-test/test.key, made when the build was configured)."""
import base64
import http.server
import io
import json
import os
import pathlib
import socket
import ssl
import subprocess
import threading
import zipfile

import pytest

from conftest import BUILD, PRODUCT, Driver

UPDATE_DIR = BUILD / "update-test"
KEYED_DRIVER = UPDATE_DIR / "orvane-update-driver"
KEYLESS_DRIVER = UPDATE_DIR / "orvane-update-driver-nokey"
TEST_KEY = UPDATE_DIR / "test.key"
MANIFEST_PATH = "/orvane/latest-tavlin.json"
PACKAGE_BYTES = b"!<arch>\ndebian-binary   orvane 0.58.3\n" + bytes(range(256)) * 40


def run(*args, **kw):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


@pytest.fixture(scope="module")
def pki(tmp_path_factory):
    d = tmp_path_factory.mktemp("pki")
    run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
        "-keyout", d / "ca.key", "-out", d / "ca.pem", "-days", "2", "-subj", "/CN=Orvane test CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
    run("openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
        "-keyout", d / "server.key", "-out", d / "server.csr", "-subj", "/CN=127.0.0.1")
    (d / "ext.cnf").write_text("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run("openssl", "x509", "-req", "-in", d / "server.csr", "-CA", d / "ca.pem", "-CAkey", d / "ca.key",
        "-CAcreateserial", "-out", d / "server.pem", "-days", "2", "-extfile", d / "ext.cnf")
    # A second minisign key: signatures by it carry another key id.
    run("minisign", "-G", "-W", "-p", d / "other.pub", "-s", d / "other.key")
    return d


class Server:
    """Answers each path from `routes`: path -> (status, body bytes); logs requests."""

    def __init__(self, pki):
        self.routes = {}
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append((self.path, self.headers.get("Accept")))
                status, body = server.routes.get(self.path, (404, b"missing"))
                if status == "drop":
                    # Headers promise more than is sent: the download breaks.
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body) * 2))
                    self.end_headers()
                    self.wfile.write(body)
                    self.wfile.flush()
                    self.close_connection = True
                    return
                self.send_response(status)
                if status != 204:
                    self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if status != 204:
                    self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(pki / "server.pem", pki / "server.key")
        self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"https://127.0.0.1:{self.httpd.server_address[1]}{path}"

    def paths(self):
        return [p for p, _ in self.requests]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


@pytest.fixture
def server(pki):
    s = Server(pki)
    yield s
    s.stop()


def sign(tmp_path, data, key=TEST_KEY, legacy=False, comment="timestamp:1700000000\tfile:pkg"):
    """Base64 of the .minisig text that minisign writes for `data`."""
    f = tmp_path / "to-sign"
    f.write_bytes(data)
    args = ["minisign", "-S", "-s", str(key), "-m", str(f), "-x", str(tmp_path / "to-sign.sig"), "-t", comment]
    if legacy:
        args.insert(2, "-l")
    run(*args, stdin=subprocess.DEVNULL)
    return base64.b64encode((tmp_path / "to-sign.sig").read_bytes()).decode()


def manifest(version="0.58.3", url=None, signature="c2ln", **extra):
    m = {"version": version, **extra}
    if url is not None:
        m["platforms"] = {"windows-x86_64": {"url": url + ".exe", "signature": "x"},
                          "linux-x86_64": {"url": url, "signature": signature}}
    return m


@pytest.fixture
def home(tmp_path):
    """Environment of an update driver: the test server, its CA, a recording opener."""
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    log = tmp_path / "opened"
    opener = tmp_path / "opener"
    # Records what it was given, the bytes it found and the folder's mode.
    opener.write_text(
        "#!/bin/sh\n"
        f"printf '%s\\n' \"$#\" \"$1\" > '{log}'\n"
        f"cp \"$1\" '{log}.bytes'\n"
        f"stat -c %a \"$(dirname \"$1\")\" >> '{log}'\n"
        "echo 'opener output must not reach the driver'\n")
    opener.chmod(0o700)
    return {"tmp": tmp, "log": log, "opener": opener, "root": tmp_path}


class UpdateDriver(Driver):
    """The conftest driver's protocol, on one of the update test drivers."""

    def __init__(self, program, env):
        self.next_id = 0
        self.proc = subprocess.Popen([str(program)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     env={**os.environ, **env}, text=True, encoding="utf-8", bufsize=1)


def start(home, server, pki, program=KEYED_DRIVER, opener=None, url=None, ca=True):
    env = {
        "HOME": str(home["root"]),
        "XDG_DATA_HOME": str(home["root"] / "data"),
        "XDG_CONFIG_HOME": str(home["root"] / "config"),
        "ORVANE_UPDATE_URL": url or server.url(MANIFEST_PATH),
        "ORVANE_OPENER": str(opener or home["opener"]),
        "TMPDIR": str(home["tmp"]),
    }
    if ca:
        env["ORVANE_CA_FILE"] = str(pki / "ca.pem")
    return UpdateDriver(program, env)


def serve_manifest(server, m):
    server.routes[MANIFEST_PATH] = (200, json.dumps(m).encode())


def serve(server, data, signature, name="Orvane_0.58.3_amd64.deb", status=200):
    """The package at /orvane/<name> and a manifest offering it as 0.58.3."""
    path = "/orvane/" + name
    server.routes[path] = (status, data)
    serve_manifest(server, manifest(url=server.url(path), signature=signature, notes="Faster unlock"))
    return path


def serve_package(server, tmp_path, data=PACKAGE_BYTES, name="Orvane_0.58.3_amd64.deb", **sign_kw):
    return serve(server, data, sign(tmp_path, data, **sign_kw), name)


def ends_without_answer(d):
    """install_update succeeded: no answer line, exit code 0."""
    d.proc.stdin.write(json.dumps({"id": 1, "cmd": "install_update", "args": {}}) + "\n")
    d.proc.stdin.flush()
    assert d.proc.stdout.readline() == ""
    assert d.proc.wait(timeout=30) == 0


def opened(home):
    lines = home["log"].read_text().splitlines()
    return {"argc": lines[0], "path": pathlib.Path(lines[1]), "mode": lines[2],
            "bytes": pathlib.Path(str(home["log"]) + ".bytes").read_bytes()}


def test_app_version_is_the_built_in_version(driver):
    assert driver.call("app_version") == {"ok": PRODUCT["version"]}
    assert driver.call("app_version", {"unused": 1}) == {"ok": PRODUCT["version"]}


# status, manifest (dict, or raw bytes), expected answer of check_update
CHECK_CASES = {
    "newer": (200, manifest("0.58.3", "https://x/p.deb", notes="Notes é"),
              {"ok": {"version": "0.58.3", "notes": "Notes é"}}),
    "newer without notes": (200, manifest("1.0.0", "https://x/p.deb"), {"ok": {"version": "1.0.0", "notes": ""}}),
    "newer pre-release": (200, manifest("0.58.3-beta.2", "https://x/p.deb"),
                          {"ok": {"version": "0.58.3-beta.2", "notes": ""}}),
    "newer with build metadata": (200, manifest("0.58.3+linux.1", "https://x/p.deb"),
                                  {"ok": {"version": "0.58.3+linux.1", "notes": ""}}),
    "equal": (200, manifest("0.58.2", "https://x/p.deb"), {"ok": None}),
    "older": (200, manifest("0.57.9", "https://x/p.deb"), {"ok": None}),
    "pre-release of the running version": (200, manifest("0.58.2-rc.3", "https://x/p.deb"), {"ok": None}),
    "running version with build metadata": (200, manifest("0.58.2+build.9", "https://x/p.deb"), {"ok": None}),
    "valid pub_date": (200, manifest("0.59.0", "https://x/p.deb", pub_date="2024-03-01T08:30:00.25+01:00"),
                       {"ok": {"version": "0.59.0", "notes": ""}}),
    "missing platform entry": (200, {"version": "0.59.0", "platforms": {
        "windows-x86_64": {"url": "https://x/a.exe", "signature": "s"}}}, {"err": "e.updateCheck"}),
    "bad pub_date": (200, manifest("0.59.0", "https://x/p.deb", pub_date="2024-02-30T00:00:00Z"),
                     {"err": "e.updateCheck"}),
    "no version": (200, {"notes": "x"}, {"err": "e.updateCheck"}),
    "204": (204, b"", {"ok": None}),
    "404": (404, manifest("0.59.0", "https://x/p.deb"), {"err": "e.updateCheck"}),
    "500": (500, b"", {"err": "e.updateCheck"}),
    "not JSON": (200, b"<html>maintenance</html>", {"err": "e.updateCheck"}),
}


@pytest.mark.parametrize("case", CHECK_CASES, ids=list(CHECK_CASES))
def test_check_update_answers_the_manifest(case, home, server, pki):
    status, body, expected = CHECK_CASES[case]
    server.routes[MANIFEST_PATH] = (status, body if isinstance(body, bytes) else json.dumps(body).encode())
    d = start(home, server, pki)
    assert d.call("check_update") == expected
    assert server.requests == [(MANIFEST_PATH, "application/json")]
    # install_update checks again: no update is e.updateNone, a failed check e.updateCheck.
    if expected == {"ok": None}:
        assert d.call("install_update") == {"err": "e.updateNone"}
    elif "err" in expected:
        assert d.call("install_update") == expected
    assert not home["log"].exists()
    assert d.close() == 0


def test_unreachable_endpoint_fails_both_commands(home, server, pki):
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    url = f"https://127.0.0.1:{closed.getsockname()[1]}{MANIFEST_PATH}"
    closed.close()
    d = start(home, server, pki, url=url)
    assert d.call("check_update") == {"err": "e.updateCheck"}
    assert d.call("install_update") == {"err": "e.updateCheck"}
    assert d.close() == 0


def test_untrusted_certificate_fails_the_check(home, server, pki):
    serve_manifest(server, manifest("1.0.0", "https://x/p.deb"))
    d = start(home, server, pki, ca=False)
    assert d.call("check_update") == {"err": "e.updateCheck"}
    assert d.close() == 0


@pytest.mark.parametrize("legacy", [False, True], ids=["prehashed", "legacy"])
def test_signed_package_is_opened_from_a_private_folder_and_the_program_ends(legacy, home, server, pki, tmp_path):
    path = serve_package(server, tmp_path, legacy=legacy)
    d = start(home, server, pki)
    ends_without_answer(d)
    got = opened(home)
    assert got["argc"] == "1"
    assert got["path"].name == "Orvane_0.58.3_amd64.deb"
    assert got["path"].parent.parent == home["tmp"]
    assert got["mode"] == "700"
    assert got["bytes"] == PACKAGE_BYTES
    assert got["path"].read_bytes() == PACKAGE_BYTES
    assert sorted(p.name for p in got["path"].parent.iterdir()) == [got["path"].name]
    assert server.requests == [(MANIFEST_PATH, "application/json"), (path, "application/octet-stream")]


def test_zip_package_opens_its_only_entry(home, server, pki, tmp_path):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("Orvane_0.58.3_amd64.AppImage", PACKAGE_BYTES)
    serve_package(server, tmp_path, data=buf.getvalue(), name="Orvane_0.58.3.zip")
    d = start(home, server, pki)
    ends_without_answer(d)
    got = opened(home)
    assert got["path"].name == "Orvane_0.58.3_amd64.AppImage"
    assert got["bytes"] == PACKAGE_BYTES
    assert got["mode"] == "700"


def zip_of(entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data in entries:
            z.writestr(zipfile.ZipInfo(name), data)
    return buf.getvalue()


def edited_trusted_comment(tmp_path, data):
    text = base64.b64decode(sign(tmp_path, data)).decode()
    return base64.b64encode(text.replace("timestamp:1700000000", "timestamp:1900000000").encode()).decode()


def zip_served(entries):
    data = zip_of(entries)
    return lambda s, t, pki: serve(s, data, sign(t, data), name="p.zip")


# Each way the download, its signature or its contents can fail.
INSTALL_FAILURES = {
    "bad signature": lambda s, t, pki: serve(s, PACKAGE_BYTES, sign(t, PACKAGE_BYTES + b"x")),
    "wrong key id": lambda s, t, pki: serve(s, PACKAGE_BYTES, sign(t, PACKAGE_BYTES, key=pki / "other.key")),
    "edited trusted comment": lambda s, t, pki: serve(s, PACKAGE_BYTES, edited_trusted_comment(t, PACKAGE_BYTES)),
    "signature not Base64": lambda s, t, pki: serve(s, PACKAGE_BYTES, "%%%"),
    "download 404": lambda s, t, pki: serve(s, PACKAGE_BYTES, sign(t, PACKAGE_BYTES), status=404),
    "download cut short": lambda s, t, pki: serve(s, PACKAGE_BYTES, sign(t, PACKAGE_BYTES), status="drop"),
    "download over plain http": lambda s, t, pki: serve_manifest(s, manifest(
        url=s.url("/orvane/p.deb").replace("https:", "http:"), signature=sign(t, PACKAGE_BYTES))),
    "zip entry in a folder": zip_served([("sub/pkg.deb", PACKAGE_BYTES)]),
    "zip entry with ..": zip_served([("../pkg.deb", PACKAGE_BYTES)]),
    "zip with two entries": zip_served([("a.deb", b"a"), ("b.deb", b"b")]),
}


@pytest.mark.parametrize("case", INSTALL_FAILURES, ids=list(INSTALL_FAILURES))
def test_install_failure_opens_nothing_and_keeps_running(case, home, server, pki, tmp_path):
    INSTALL_FAILURES[case](server, tmp_path, pki)
    d = start(home, server, pki)
    assert d.call("check_update")["ok"]["version"] == "0.58.3"
    assert d.call("install_update") == {"err": "e.updateInstall"}
    assert d.call("app_version") == {"ok": "0.58.2"}
    assert not home["log"].exists()
    assert list(home["tmp"].iterdir()) == []
    assert d.close() == 0


@pytest.mark.parametrize("opener", ["exits 3", "missing"])
def test_opener_that_does_not_launch_keeps_the_program_running(opener, home, server, pki, tmp_path):
    serve_package(server, tmp_path)
    command = home["root"] / "failing-opener"
    if opener == "exits 3":
        command.write_text(f"#!/bin/sh\ntouch '{home['log']}.tried'\nexit 3\n")
        command.chmod(0o700)
    d = start(home, server, pki, opener=command)
    assert d.call("install_update") == {"err": "e.updateInstall"}
    assert d.call("app_version") == {"ok": "0.58.2"}
    assert pathlib.Path(str(home["log"]) + ".tried").exists() == (opener == "exits 3")
    assert list(home["tmp"].iterdir()) == []
    assert d.close() == 0


def test_without_a_public_key_nothing_is_downloaded(home, server, pki, tmp_path):
    path = serve_package(server, tmp_path)
    d = start(home, server, pki, program=KEYLESS_DRIVER)
    assert d.call("check_update")["ok"]["version"] == "0.58.3"
    assert d.call("install_update") == {"err": "e.updateInstall"}
    assert path not in server.paths()
    assert not home["log"].exists()
    assert d.close() == 0
