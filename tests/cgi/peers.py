"""Loopback peers that a case table starts: a raw HTTP server, a TCP sink, a TCP peer that
reads in bursts with pauses, a TCP peer that never reads, a port whose connections stay
unanswered, a scripted SMTP server, lighttpd.

Each listens on 127.0.0.1 on a port the system picks, serves from a daemon thread
(or, for lighttpd, a child process under `timeout`), and stops by itself: with the
runner's process, or after LIFETIME seconds at the latest.
"""

import atexit
import hashlib
import os
import shutil
import socket
import ssl
import struct
import subprocess
import tempfile
import threading
import time

LIFETIME = 300


def _listener(receive_buffer=None):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if receive_buffer:
        # Set before listen, so that the connections taken inherit it.
        server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    server.settimeout(LIFETIME)
    return server


def _serve(server, handle):
    def loop():
        deadline = time.time() + LIFETIME
        while time.time() < deadline:
            try:
                connection, _ = server.accept()
            except OSError:
                return
            threading.Thread(target=handle, args=(connection,), daemon=True).start()
    threading.Thread(target=loop, daemon=True).start()


def free_port():
    """A port on which nothing listens (bound and let go at once)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """Whether something on this machine takes connections on 127.0.0.1 at the port."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class RawHttpServer:
    """Answers each request with the exact bytes given for its path (the query is not
    part of the path). An answer is bytes, or a function of the connection for an
    answer that takes its time or breaks off. Every request head is kept, in order."""

    def __init__(self):
        self.answers = {}
        self.requests = []
        self._lock = threading.Lock()
        server = _listener()
        self.port = server.getsockname()[1]
        self.base = "http://127.0.0.1:%d" % self.port
        _serve(server, self._handle)

    def _handle(self, connection):
        with connection:
            head = b""
            connection.settimeout(10)
            try:
                while b"\r\n\r\n" not in head:
                    more = connection.recv(4096)
                    if not more:
                        return
                    head += more
            except OSError:
                return
            with self._lock:
                self.requests.append(head)
            target = head.split(b" ")[1].decode("latin-1") if head.count(b" ") >= 2 else "/"
            answer = self.answers.get(target.split("?")[0], b"HTTP/1.1 500 No Such Case\r\nContent-Length: 0\r\n\r\n")
            try:
                if callable(answer):
                    answer(connection)
                else:
                    connection.sendall(answer)
            except OSError:
                pass

    def taken(self):
        """The request heads received since the last call."""
        with self._lock:
            heads, self.requests = self.requests, []
        return heads

    def expect_requests(self, *heads):
        """An `after` check: exactly these request heads came in during the case."""
        def check():
            got = self.taken()
            if got != list(heads):
                return "requests received %r, expected %r" % (got, list(heads))
            return None
        return check


def answer(status_line, headers=(), body=b""):
    """The exact bytes of one answer with a Content-Length."""
    lines = [status_line] + list(headers) + ["Content-Length: %d" % len(body)]
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body


class TcpSink:
    """Keeps every byte each connection sends until the peer closes it; or, with
    reset_after_first, resets each connection once its first bytes came."""

    def __init__(self, reset_after_first=False):
        self.reset_after_first = reset_after_first
        self.received = []
        self._lock = threading.Lock()
        server = _listener()
        self.port = server.getsockname()[1]
        _serve(server, self._handle)

    def _handle(self, connection):
        data = b""
        if self.reset_after_first:
            # A reset, not an orderly close: the sender's next send fails at once.
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        with connection:
            connection.settimeout(20)
            try:
                while True:
                    more = connection.recv(65536)
                    data += more
                    if not more or self.reset_after_first:
                        break
            except OSError:
                pass
        with self._lock:
            self.received.append(data)

    def expect(self, *connections, in_any_order=False):
        """An `after` check: the connections of the case, each with exactly these bytes,
        in the order they were closed (or in any order)."""
        def check():
            deadline = time.time() + 5
            while time.time() < deadline:
                with self._lock:
                    if len(self.received) >= len(connections):
                        break
                time.sleep(0.02)
            time.sleep(0.05)
            with self._lock:
                got, self.received = self.received, []
            if (sorted(got) != sorted(connections)) if in_any_order else (got != list(connections)):
                return "the sink received %r, expected %r" % (got, list(connections))
            return None
        return check


class BurstyReader:
    """Reads each connection in bursts: `burst` bytes, then a pause of `pause` seconds, again
    and again until the peer closes (LIFETIME at most), so that it is never silent for longer
    than the pause. Keeps each connection's byte count and SHA-256, in the order they ended."""

    def __init__(self, burst=256 * 1024, pause=1.0):
        self.burst = burst
        self.pause = pause
        self.received = []
        self._lock = threading.Lock()
        server = _listener()
        self.port = server.getsockname()[1]
        _serve(server, self._handle)

    def _handle(self, connection):
        digest, count = hashlib.sha256(), 0
        with connection:
            connection.settimeout(LIFETIME)
            try:
                while True:
                    taken = 0
                    while taken < self.burst:
                        more = connection.recv(min(65536, self.burst - taken))
                        if not more:
                            break
                        digest.update(more)
                        taken += len(more)
                    count += taken
                    if taken < self.burst:
                        break
                    time.sleep(self.pause)
            except OSError:
                pass
        with self._lock:
            self.received.append((count, digest.hexdigest()))

    def expect(self, data, within):
        """An `after` check: one connection that carried exactly these bytes, ended within so
        many seconds of the program's end (the peer goes on reading what was queued)."""
        def check():
            deadline = time.time() + within
            while time.time() < deadline:
                with self._lock:
                    if self.received:
                        break
                time.sleep(0.1)
            with self._lock:
                got, self.received = self.received, []
            want = [(len(data), hashlib.sha256(data).hexdigest())]
            return None if got == want else "the reader received %r (bytes, sha256), expected %r" % (got, want)
        return check


class DeafPeer:
    """Takes each connection and never reads from it, through a small receive buffer, so
    that the sender's buffers fill after a little data and its sends wait. The connections
    are held until the runner's process ends; the time each was taken is kept."""

    def __init__(self):
        self.connections = []
        self._lock = threading.Lock()
        server = _listener(receive_buffer=4096)
        self.port = server.getsockname()[1]
        _serve(server, self._handle)

    def _handle(self, connection):
        with self._lock:
            self.connections.append((time.time(), connection))

    def ended_within(self, seconds):
        """An `after` check: the request ended within so many seconds of its connection."""
        def check():
            with self._lock:
                connections, self.connections = self.connections, []
            if len(connections) != 1:
                return "%d connections, expected 1" % len(connections)
            took = time.time() - connections[0][0]
            return "the request ended %.1f s after it connected, more than %g s" % (took, seconds) \
                if took > seconds else None
        return check


class Unanswered:
    """A port whose every new connection stays unanswered: its listener never takes a
    connection off its queue and that queue is full, so the system drops each new
    connection's first packet and the client's connect waits."""

    def __init__(self):
        self._listener = socket.socket()
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(0)
        self.port = self._listener.getsockname()[1]
        self._held = []
        for _ in range(3):
            held = socket.socket()
            held.setblocking(False)
            try:
                held.connect(("127.0.0.1", self.port))
            except BlockingIOError:
                pass
            self._held.append(held)
        time.sleep(0.2)


class SmtpPeer:
    """An SMTP server that plays a script chosen by the recipient's local part: "silent-rcpt"
    never answers its RCPT, "silent-end" never answers the final ".", "slow-end" answers it
    after 3 s, "refuse-554" and "full-452" answer it with that code; any other recipient is
    taken. Each
    connection's command lines and message text are kept (the text as sent, dots and all).
    A silent wait lasts until the client lets go. The greeting comes greet_after seconds
    after the connection, or never (None); with tls, a (certificate file, key file) pair,
    the server speaks TLS from the start (smtps)."""

    FINAL = {"refuse-554": b"554 5.7.1 message refused\r\n", "full-452": b"452 4.3.1 mailbox full\r\n"}

    def __init__(self, greet_after=0, tls=None):
        self.greet_after = greet_after
        self.tls = None
        if tls:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls.load_cert_chain(*tls)
        self.sessions = []
        self._lock = threading.Lock()
        server = _listener()
        self.port = server.getsockname()[1]
        _serve(server, self._handle)

    def _handle(self, connection):
        session = {"commands": [], "data": b"", "opened": time.time(), "closed": None}
        with self._lock:
            self.sessions.append(session)
        try:
            connection.settimeout(LIFETIME)
            if self.tls:
                connection = self.tls.wrap_socket(connection, server_side=True)
            stream = connection.makefile("rb")
            if self.greet_after is None:
                stream.read()
            else:
                time.sleep(self.greet_after)
                connection.sendall(b"220 peer ESMTP\r\n")
                self._converse(connection, stream, session)
        except OSError:
            pass
        finally:
            connection.close()
        session["closed"] = time.time()

    def _converse(self, connection, stream, session):
        script = ""
        while True:
            line = stream.readline()
            if not line:
                break
            command = line.rstrip(b"\r\n").decode("latin-1")
            session["commands"].append(command)
            verb = command[:4].upper()
            if verb == "RCPT":
                script = command.split("<", 1)[-1].split("@", 1)[0]
                if script == "silent-rcpt":
                    stream.read()
                    break
            if verb in ("EHLO", "HELO"):
                connection.sendall(b"250 peer\r\n")
            elif verb == "DATA":
                connection.sendall(b"354 go on\r\n")
                while True:
                    piece = stream.readline()
                    if not piece or piece == b".\r\n":
                        break
                    session["data"] += piece
                if script == "silent-end":
                    stream.read()
                    break
                if script == "slow-end":
                    time.sleep(3)
                connection.sendall(self.FINAL.get(script, b"250 taken\r\n"))
            elif verb == "QUIT":
                connection.sendall(b"221 bye\r\n")
                break
            else:
                connection.sendall(b"250 OK\r\n")

    def taken(self):
        """The sessions since the last call, once each has ended (5 s at most)."""
        deadline = time.time() + 5
        while time.time() < deadline:
            with self._lock:
                if all(s["closed"] for s in self.sessions):
                    break
            time.sleep(0.02)
        with self._lock:
            sessions, self.sessions = self.sessions, []
        return sessions


class Lighttpd:
    """lighttpd serving the files given (name: bytes) as static files."""

    def __init__(self, files):
        self.root = tempfile.mkdtemp(prefix="kpeer-")
        www = os.path.join(self.root, "www")
        os.makedirs(www)
        for name, data in files.items():
            with open(os.path.join(www, name), "wb") as f:
                f.write(data)
        self.port = free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        conf = os.path.join(self.root, "lighttpd.conf")
        with open(conf, "w") as f:
            f.write('server.document-root = "%s"\nserver.bind = "127.0.0.1"\nserver.port = %d\n'
                    'server.errorlog = "%s/error.log"\nmimetype.assign = (".html" => "text/html")\n'
                    % (www, self.port, self.root))
        self.process = subprocess.Popen(["timeout", str(LIFETIME), "lighttpd", "-D", "-f", conf],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        atexit.register(self.stop)
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                    return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("lighttpd did not start")

    def stop(self):
        # The process is timeout's: a SIGTERM reaches lighttpd through it, where a
        # SIGKILL would end timeout alone and leave lighttpd running.
        self.process.terminate()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.root, ignore_errors=True)
