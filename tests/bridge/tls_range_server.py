"""A Pwned Passwords range service on loopback, over HTTPS with a throwaway CA
made by the openssl tool, for the breach check tests."""
import hashlib
import http.server
import ssl
import subprocess
import threading


def make_pki(folder):
    """A CA and a certificate for 127.0.0.1 signed by it; gives (ca, cert, key) paths."""
    ca_key, ca, key, csr, cert = (folder / n for n in ("ca.key", "ca.pem", "server.key", "server.csr",
                                                        "server.pem"))
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True)  # noqa: E731
    run("req", "-x509", *ec, "-keyout", ca_key, "-out", ca, "-days", "2", "-subj", "/CN=Orvane test CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
    run("req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    ext = folder / "server.ext"
    ext.write_text("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
        "-days", "2", "-extfile", ext)
    return ca, cert, key


def sha1_hex(password):
    return hashlib.sha1(password.encode()).hexdigest().upper()


class Server:
    """Records every request; `answer(handler)` writes the response (set per test)."""

    def __init__(self, cert=None, key=None):
        self.requests = []
        self.answer = None
        self.release = threading.Event()  # wakes stalled handlers at teardown
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802
                owner.requests.append((self.path, dict(self.headers)))
                try:
                    owner.answer(self)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                    pass  # the client gave up, as some tests want

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        if cert:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(cert, key)
            self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True)
        self.scheme = "https" if cert else "http"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f"{self.scheme}://127.0.0.1:{self.httpd.server_address[1]}"

    def reset(self, answer):
        self.requests.clear()
        self.answer = answer

    def close(self):
        self.release.set()
        self.httpd.shutdown()
        self.httpd.server_close()


def body(data, status=200, length=True):
    """An answer of `data` (text or bytes); without `length` it ends at the close."""
    data = data.encode() if isinstance(data, str) else data

    def answer(h):
        h.send_response(status)
        if length:
            h.send_header("Content-Length", str(len(data)))
        h.end_headers()
        h.wfile.write(data)
    return answer


def raw(data, then=None):
    """An answer of exactly these bytes (status line and headers included);
    `then()` runs before the connection closes (a stall waits there)."""
    def answer(h):
        h.wfile.write(data)
        h.wfile.flush()
        if then:
            then()
        h.close_connection = True
    return answer
