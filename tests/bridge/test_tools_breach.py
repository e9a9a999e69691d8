"""check_pwned and check_all_pwned through the driver, against a loopback HTTPS
range service with its own CA."""
import time

import pytest

from contents_support import add, locked, open_vault, vault_template  # noqa: F401  (fixtures)
from tls_range_server import Server, body, make_pki, raw, sha1_hex

PASSWORD = "hunter2"
DIGEST = sha1_hex(PASSWORD)
PREFIX, SUFFIX = DIGEST[:5], DIGEST[5:]
CAP = 10 * 1024 * 1024
STALL = 2  # seconds, the driver's shortened stall time-out


@pytest.fixture(scope="module")
def pki(tmp_path_factory):
    return make_pki(tmp_path_factory.mktemp("pki"))


@pytest.fixture(scope="module")
def servers(pki):
    ca, cert, key = pki
    tls, plain = Server(cert, key), Server()
    yield tls, plain
    tls.close()
    plain.close()


@pytest.fixture
def service(servers):
    tls, plain = servers
    tls.reset(body(""))
    plain.reset(body(f"{SUFFIX}:9\n"))
    return tls


def service_env(pki, service, ca=True, stall=None):
    # The short stall limit only where a test waits for it: on a loaded
    # machine a handshake alone may take longer.
    env = {"ORVANE_PWNED_URL": service.url, "NO_PROXY": "*"}
    if stall:
        env["ORVANE_DRIVER_STALL_SECONDS"] = str(stall)
    if ca:
        env["ORVANE_CA_FILE"] = str(pki[0])
    return env


def open_checker(make_driver, vault_template, env):
    d = open_vault(make_driver, vault_template, env)
    return d, add(d, "site", PASSWORD)


@pytest.fixture
def checker(make_driver, vault_template, pki, service):  # noqa: F811
    """An open vault with one entry whose password is PASSWORD; gives (driver, id)."""
    return open_checker(make_driver, vault_template, service_env(pki, service))


@pytest.fixture
def stall_checker(make_driver, vault_template, pki, service):  # noqa: F811
    """As `checker`, with the driver's stall limit cut to STALL seconds."""
    return open_checker(make_driver, vault_template, service_env(pki, service, stall=STALL))


def test_query_sends_prefix_path_and_padding_header(checker, service):
    d, entry = checker
    service.reset(body(f"{SUFFIX}:3\n"))
    assert d.ok("check_pwned", id=entry) == 3
    assert len(service.requests) == 1
    path, headers = service.requests[0]
    assert path == "/range/" + PREFIX
    assert headers.get("Add-Padding") == "true"


OTHER = "0" * 35
COUNT_CASES = [
    ("upper-case suffix", f"{OTHER}:5\n{SUFFIX}:3\n", 3),
    ("lower-case suffix", f"{OTHER}:5\n{SUFFIX.lower()}:3\n", 3),
    ("CRLF lines", f"{OTHER}:5\r\n{SUFFIX}:3\r\n", 3),
    ("last line without line feed", f"{OTHER}:5\n{SUFFIX}:3", 3),
    ("plus sign and blanks", f"{SUFFIX}: \t+42 \r\n", 42),
    ("minus sign", f"{SUFFIX}:-7\n", -7),
    ("largest count", f"{SUFFIX}:9223372036854775807\n", 9223372036854775807),
    ("count out of range", f"{SUFFIX}:9223372036854775808\n", 0),
    ("count 0", f"{SUFFIX}:0\n", 0),
    ("count not a number", f"{SUFFIX}:3x\n", 0),
    ("two signs", f"{SUFFIX}:+-3\n", 0),
    ("empty count", f"{SUFFIX}:\n", 0),
    ("first match wins", f"{SUFFIX}:abc\n{SUFFIX}:3\n", 0),
    ("34-character key", f"{SUFFIX[1:]}:3\n", 0),
    ("36-character key", f"{SUFFIX}0:3\n", 0),
    ("line without colon", f"{SUFFIX}\n", 0),
    ("padding lines only", "".join(f"{i:035X}:0\r\n" for i in range(800)), 0),
    ("suffix among padding", "".join(f"{i:035X}:0\r\n" for i in range(400)) + f"{SUFFIX}:12\r\n", 12),
    ("empty body", "", 0),
    ("body of exactly the cap", f"{SUFFIX}:4\n".ljust(CAP, "\n"), 4),
]


def test_counts_read_from_the_answer(checker, service):
    d, entry = checker
    for label, text, count in COUNT_CASES:
        service.reset(body(text))
        assert d.call("check_pwned", id=entry) == {"ok": count}, label


def redirects(n, final):
    """The range path, then n - 1 hops, each a 302 to the next; the last hop answers `final`."""
    def answer(h):
        hop = 0 if h.path.startswith("/range/") else int(h.path.rsplit("/", 1)[1])
        if hop == n:
            return final(h)
        h.send_response(302)
        h.send_header("Location", f"/hop/{hop + 1}")
        h.send_header("Content-Length", "0")
        h.end_headers()
    return answer


FAILURES = [
    ("status 404", body(f"{SUFFIX}:3\n", status=404), "e.hibpFailed"),
    ("status 429", body("slow down", status=429), "e.hibpFailed"),
    ("status 503", body("", status=503), "e.hibpFailed"),
    ("refused status with a body over the cap", body(b"x" * (CAP + 1), status=500, length=False),
     "e.hibpFailed"),
    ("refused status with an announced body over the cap", body(b"x" * (CAP + 1), status=500), "e.hibpFailed"),
    ("body over the cap, announced", body(b"\n" * (CAP + 1)), "e.hibpUnreadable"),
    ("body over the cap, to the close", body(b"\n" * (CAP + 1), length=False), "e.hibpUnreadable"),
    ("invalid UTF-8", body(f"{SUFFIX}:3\n\xff\xfe\n".encode("latin-1")), "e.hibpUnreadable"),
    ("six redirects", redirects(6, body(f"{SUFFIX}:3\n")), "e.hibpFailed"),
]


@pytest.mark.parametrize("answer,key", [f[1:] for f in FAILURES], ids=[f[0] for f in FAILURES])
def test_failed_and_unreadable_answers(checker, service, answer, key):
    d, entry = checker
    service.reset(answer)
    assert d.call("check_pwned", id=entry) == {"err": key}


def test_five_redirects_are_followed(checker, service):
    d, entry = checker
    service.reset(redirects(5, body(f"{SUFFIX}:3\n")))
    assert d.ok("check_pwned", id=entry) == 3
    assert [p for p, _ in service.requests] == ["/range/" + PREFIX] + [f"/hop/{i}" for i in range(1, 6)]
    # The padding header goes with every hop.
    assert all(h.get("Add-Padding") == "true" for _, h in service.requests)


def test_redirect_to_plain_http_is_refused(checker, service, servers):
    d, entry = checker
    plain = servers[1]

    def to_http(h):
        h.send_response(301)
        h.send_header("Location", f"{plain.url}/range/{PREFIX}")
        h.send_header("Content-Length", "0")
        h.end_headers()
    service.reset(to_http)
    assert d.err("check_pwned", id=entry) == "e.hibpFailed"
    assert plain.requests == []


def test_body_cut_short_is_unreadable(checker, service):
    d, entry = checker

    def cut(h):
        h.send_response(200)
        h.send_header("Content-Length", "1000")
        h.end_headers()
        h.wfile.write(f"{SUFFIX}:3\n".encode())
        h.close_connection = True
    service.reset(cut)
    assert d.err("check_pwned", id=entry) == "e.hibpUnreadable"


LINE = f"{SUFFIX}:3\r\n".encode()  # a breached password: no cut answer may turn it into 0
OK_HEAD = b"HTTP/1.1 200 OK\r\n"
CHUNKED = OK_HEAD + b"Transfer-Encoding: chunked\r\n\r\n"
LENGTH = OK_HEAD + b"Content-Length: %d\r\n\r\n"


def chunk(data):
    return b"%x\r\n%s\r\n" % (len(data), data)


# Each answer ends with the connection's close.
CUT_ANSWERS = [
    ("nothing at all", b"", "e.hibpFailed"),
    ("closed after the status line", OK_HEAD, "e.hibpFailed"),
    ("closed in the middle of a header", OK_HEAD + b"Content-Le", "e.hibpFailed"),
    ("closed before the headers' empty line", OK_HEAD + b"Content-Length: 0\r\n", "e.hibpFailed"),
    ("malformed status line", b"HTTQ/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "e.hibpFailed"),
    ("no status line", b"Content-Length: 0\r\n\r\n", "e.hibpFailed"),
    ("chunked body without its last chunk", CHUNKED + chunk(LINE), "e.hibpUnreadable"),
    ("chunked body cut inside a chunk", CHUNKED + chunk(LINE)[:-4], "e.hibpUnreadable"),
    ("chunked body cut inside the last chunk", CHUNKED + chunk(LINE) + b"0\r\n", "e.hibpUnreadable"),
    ("body one byte short of Content-Length", LENGTH % (len(LINE) + 1) + LINE, "e.hibpUnreadable"),
    ("empty body short of Content-Length", LENGTH % 41, "e.hibpUnreadable"),
    ("body ended by the close, no length", OK_HEAD + b"\r\n" + LINE, "e.hibpUnreadable"),
    ("empty body ended by the close, no length", OK_HEAD + b"\r\n", "e.hibpUnreadable"),
]

COMPLETE_ANSWERS = [
    ("chunked", CHUNKED + chunk(LINE[:10]) + chunk(LINE[10:]) + b"0\r\n\r\n"),
    ("chunked with a trailer", CHUNKED + chunk(LINE) + b"0\r\nX-Trailer: 1\r\n\r\n"),
    ("Content-Length", LENGTH % len(LINE) + LINE),
    ("HTTP/1.0 with Content-Length", b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(LINE), LINE)),
]


@pytest.mark.parametrize("answer", [c[1] for c in COMPLETE_ANSWERS], ids=[c[0] for c in COMPLETE_ANSWERS])
def test_complete_framed_answers_are_read(checker, service, answer):
    d, entry = checker
    service.reset(raw(answer))
    assert d.ok("check_pwned", id=entry) == 3


def second_query_gets(d, service, answer):
    """Adds a second entry whose query gets `answer`, the first one a good count."""
    add(d, "other", "letmein")
    service.reset(by_prefix({PREFIX: f"{SUFFIX}:3\n", sha1_hex("letmein")[:5]: answer}))


@pytest.mark.parametrize("data,key", [c[1:] for c in CUT_ANSWERS], ids=[c[0] for c in CUT_ANSWERS])
def test_an_answer_cut_short_is_never_a_count(checker, service, data, key):
    d, entry = checker
    service.reset(raw(data))
    assert d.call("check_pwned", id=entry) == {"err": key}
    second_query_gets(d, service, raw(data))
    assert d.call("check_all_pwned") == {"err": key}
    assert len(service.requests) == 2


STALLS = [
    ("before the status", b"", "e.hibpFailed"),
    ("in the middle of the headers", OK_HEAD + b"Content-Length: 1000\r\n", "e.hibpFailed"),
    ("after the headers", LENGTH % 1000, "e.hibpUnreadable"),
    ("in the body", LENGTH % 1000 + LINE, "e.hibpUnreadable"),
    ("in a chunked body", CHUNKED + chunk(LINE), "e.hibpUnreadable"),
]


@pytest.mark.parametrize("data,key", [s[1:] for s in STALLS], ids=[s[0] for s in STALLS])
def test_a_stalled_transfer_fails(stall_checker, service, servers, data, key):
    d, entry = stall_checker
    stall = raw(data, then=lambda: servers[0].release.wait(STALL * 5))
    service.reset(stall)
    started = time.monotonic()
    assert d.err("check_pwned", id=entry) == key
    assert STALL - 0.5 <= time.monotonic() - started < STALL * 4
    second_query_gets(d, service, stall)
    assert d.err("check_all_pwned") == key


def test_service_certificate_must_be_trusted(make_driver, vault_template, pki, service):  # noqa: F811
    d = open_vault(make_driver, vault_template, service_env(pki, service, ca=False))
    entry = add(d, "site", PASSWORD)
    service.reset(body(f"{SUFFIX}:3\n"))
    assert d.err("check_pwned", id=entry) == "e.hibpFailed"
    assert service.requests == []


def test_plain_http_service_address_is_refused(make_driver, vault_template, pki, servers):  # noqa: F811
    plain = servers[1]
    d = open_vault(make_driver, vault_template, service_env(pki, plain))
    entry = add(d, "site", PASSWORD)
    assert d.err("check_pwned", id=entry) == "e.hibpFailed"
    assert plain.requests == []


def test_check_pwned_vault_errors_send_nothing(locked, checker, service):  # noqa: F811
    d, _ = checker
    assert d.err("check_pwned", id="no-such-id") == "e.entryNotFound"
    assert locked.err("check_pwned", id="x") == "e.locked"
    assert locked.err("check_all_pwned") == "e.locked"
    assert service.requests == []


def by_prefix(answers):
    """Answers by the queried prefix: a text body, or an answer function."""
    def answer(h):
        found = answers[h.path.removeprefix("/range/")]
        (found if callable(found) else body(found))(h)
    return answer


def test_check_all_pwned_queries_each_password_in_order(checker, service):
    d, first = checker
    add(d, "empty", "")
    second = add(d, "other", "letmein")
    third = add(d, "again", PASSWORD)
    other = sha1_hex("letmein")
    service.reset(by_prefix({PREFIX: f"{SUFFIX}:3\n", other[:5]: f"{other[5:]}:0\n"}))
    assert d.ok("check_all_pwned") == [
        {"id": first, "name": "site", "count": 3},
        {"id": second, "name": "other", "count": 0},
        {"id": third, "name": "again", "count": 3},
    ]
    assert [p for p, _ in service.requests] == [f"/range/{PREFIX}", f"/range/{other[:5]}", f"/range/{PREFIX}"]


def test_check_all_pwned_stops_at_the_first_failure(checker, service):
    d, _ = checker
    add(d, "other", "letmein")
    add(d, "third", "qwerty")
    other = sha1_hex("letmein")
    service.reset(by_prefix({PREFIX: f"{SUFFIX}:3\n", other[:5]: body("", status=503)}))
    assert d.err("check_all_pwned") == "e.hibpFailed"
    assert len(service.requests) == 2


def test_check_all_pwned_without_passwords_sends_nothing(make_driver, vault_template, pki, service):  # noqa: F811
    d = open_vault(make_driver, vault_template, service_env(pki, service))
    add(d, "a", "")
    add(d, "b", "")
    assert d.ok("check_all_pwned") == []
    assert service.requests == []
