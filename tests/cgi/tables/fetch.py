"""GetWebPage against a loopback HTTP server that answers with exact raw bytes, and
against lighttpd serving a static file: result codes, result facts, log lines, the
save file, the request that went out."""

import time

import cgicase
from cgicase import FOOTER, GET, HEADER, Case, facts_listing, linked_hard_to, made_fifo, made_read_only, still_fifo
from enginetext import missing_function
from peers import Lighttpd, RawHttpServer, answer, free_port, listening

http = RawHttpServer()
B = http.base
OK_BODY = b"<p>hello</p>\r\nsecond line\n"
NUL_BODY = b"a\0b\0\0c" + bytes(range(0x80, 0x100)) + b"\0"


def stall(connection):
    """Headers and a first byte, then nothing for longer than the case's time-out."""
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nx")
    connection.settimeout(8)
    try:
        connection.recv(1)
    except OSError:
        pass


STALLS = []


def stall_after_13(connection):
    """Headers and 13 bytes of a 100-byte body, then nothing; keeps how long after the last
    byte the fetch let go of the connection (30 s at most)."""
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789abc")
    sent = time.time()
    connection.settimeout(30)
    try:
        connection.recv(1)
    except OSError:
        pass
    STALLS.append(time.time() - sent)


def let_go_within(seconds):
    """An `after` check: the stalled fetch let go within so many seconds of the last byte."""
    def check():
        deadline = time.time() + 5
        while not STALLS and time.time() < deadline:
            time.sleep(0.02)
        if not STALLS:
            return "the server did not see the fetch let go"
        took = STALLS.pop()
        return "the fetch let go %.1f s after the last byte, more than %g s" % (took, seconds) if took > seconds else None
    return check


TRICKLE_STARTS = []


def trickle(connection):
    """Headers, then one byte every half second: never stalled, never done (for 100 s)."""
    TRICKLE_STARTS.append(time.time())
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n")
    for _ in range(200):
        connection.sendall(b"x")
        time.sleep(0.5)


def ended_within(seconds):
    """An `after` check: the trickling request ended within so many seconds of its start."""
    def check():
        took = time.time() - TRICKLE_STARTS.pop()
        return "the fetch took %.1f s, more than %d s" % (took, seconds) if took > seconds else None
    return check


def slow_header(connection):
    """A header line at 4 bytes a second for 6 s, each byte well inside the case's time-out,
    then the rest of the answer at once."""
    connection.sendall(b"HTTP/1.1 200 OK\r\nX-Slow: ")
    for _ in range(24):
        time.sleep(0.25)
        connection.sendall(b"s")
    connection.sendall(b"\r\nContent-Length: 5\r\n\r\nhello")


def drip(connection):
    """A body of four bytes, one every 3 s: never silent for the case's time-out of 5 s."""
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\na")
    for byte in b"bcd":
        time.sleep(3)
        connection.sendall(bytes([byte]))


def silent(connection):
    """Takes the request and never answers (for 8 s at most)."""
    connection.settimeout(8)
    try:
        connection.recv(1)
    except OSError:
        pass


def only_x(path):
    with open(path, "rb") as f:
        data = f.read()
    return None if data and data == b"x" * len(data) else "holds %r" % data[:40]


def cut(connection):
    """Ten bytes of a hundred, then the connection closes."""
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")


def peek(connection):
    """The body is what the file named by the query holds while the fetch runs."""
    target = http.requests[-1].split(b" ")[1].decode("latin-1")
    with open(target.split("?", 1)[1], "rb") as f:
        connection.sendall(answer("HTTP/1.1 200 OK", [], b"then: " + f.read()))


def moved(status, location):
    return answer(status, ["Location: " + location], b"moved")


http.answers.update({
    "/ok": answer("HTTP/1.1 200 OK", ["Content-Type: text/html"], OK_BODY),
    "/empty": answer("HTTP/1.1 200 OK"),
    "/nul": answer("HTTP/1.1 200 OK", [], NUL_BODY),
    "/chunked": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nhello \r\n5\r\nworld\r\n0\r\n\r\n",
    "/notfound": answer("HTTP/1.1 404 Not Found", [], b"missing"),
    "/fails": answer("HTTP/1.1 500 Internal Server Error", [], b"broken"),
    "/denied": answer("HTTP/1.1 401 Unauthorized", ['WWW-Authenticate: Basic realm="x"'], b"nope"),
    "/moved": moved("HTTP/1.1 301 Moved Permanently", B + "/ok"),
    "/found": moved("HTTP/1.1 302 Found", B + "/ok"),
    "/other": moved("HTTP/1.1 303 See Other", B + "/ok"),
    "/lower": answer("HTTP/1.1 302 Found", ["location: " + B + "/ok"]),
    "/decoy": answer("HTTP/1.1 302 Found", ["Content-Location: " + B + "/nul", "Location: " + B + "/ok"]),
    "/decoy-only": answer("HTTP/1.1 302 Found", ["Content-Location: " + B + "/ok"]),
    "/bare-lf": ("HTTP/1.1 302 Found\nLocation: %s/ok\nContent-Length: 0\n\n" % B).encode(),
    "/to-https": moved("HTTP/1.1 302 Found", "https://127.0.0.1:%d/ok" % http.port),
    "/to-ftp": moved("HTTP/1.1 302 Found", "ftp://127.0.0.1/ok"),
    "/to-path": moved("HTTP/1.1 302 Found", "/ok"),
    "/to-nothing": answer("HTTP/1.1 302 Found", ["Location: "]),
    "/to-bad-port": moved("HTTP/1.1 302 Found", "http://127.0.0.1:99999/ok"),
    "/twice": moved("HTTP/1.1 302 Found", B + "/moved"),
    "/to-missing": moved("HTTP/1.1 302 Found", B + "/notfound"),
    "/slow": stall,
    "/stall13": stall_after_13,
    "/slow-header": slow_header,
    "/drip": drip,
    "/silent": silent,
    "/cut": cut,
    "/trickle": trickle,
    "/peek": peek,
    "/big": answer("HTTP/1.1 200 OK", [], b"x" * 100000),
})

STATIC = bytes(range(256)) * 300 + b"\0end"
static = Lighttpd({"page.bin": STATIC})
NOBODY = free_port()

ENV_FACTS = ['(REQUEST_METHOD "GET")', '(QUERY_STRING "prog_name=r.clp")']
REQUEST_HEAD = "GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nAccept: text/*\r\nUser-Agent: Kestrelon\r\n\r\n"


def head(target, port=http.port):
    """The exact request that GetWebPage sends."""
    return (REQUEST_HEAD % (target, port)).encode()


def fetch_case(name, args, result, fact=None, log=None, files=None, env=None, extra_facts=(),
               stderr="", requests=None, files_in=None, before="", limits=None, capabilities=True, also=None):
    """One rule prints the result of (GetWebPage args); a later rule lists the facts.

    log is a list of log lines; requests the request heads the HTTP server received;
    before what the call writes on standard output itself; also an `after` check of
    its own, made once the requests were."""
    rules = ('(defrule r => (printout wclips "result " (GetWebPage %s) crlf))\n'
             "(defrule show (declare (salience -1000)) => (facts))\n" % args)
    facts = ENV_FACTS + list(extra_facts) + ['(prog_name "r.clp")'] + ([fact] if fact else [])
    stdout = HEADER + "result " + before + "%d\n" % result + facts_listing(*facts) + FOOTER
    fixtures = {"r.clp": rules}
    fixtures.update(files_in or {})
    return Case(name, GET("prog_name=r.clp", **(env or {})), fixtures, stdout=stdout, builds="current",
                log=None if log is None else "".join(line + "\n" for line in log), files=files,
                stderr=stderr, after=checks(http.expect_requests(*(requests or [])), also), limits=limits,
                capabilities=capabilities)


def checks(*afters):
    """An `after` check made of several, in order: the first failure they give."""
    def check():
        for after in afters:
            message = after() if after else None
            if message:
                return message
        return None
    return check


READ = ["b", "c", "d", "about to start reading"]
REDIRECTED = ["b", "c", "d", "2", "about to start reading"]
CONF = {"KESTRELON_CONF": "{work}/kestrelon.conf"}
CONF_FACT = '(KESTRELON_CONF "{work}/kestrelon.conf")'
SHORT_TIMEOUT = {"kestrelon.conf": "# a short stall time-out for the slow server\nnet.timeout = 1\n"}
SHORT_TOTAL = {"kestrelon.conf": "# a whole fetch within two seconds\nnet.timeout = 1\nnet.total_timeout = 2\n"}
STALL_TIMEOUT = 3
TOO_SLOW = "Operation too slow. Less than 1 bytes/sec transferred the last %d seconds" % STALL_TIMEOUT
# Files opened until none can be, so that libcurl cannot be opened by the first
# fetch; closed again before the second, whose report the log then keeps.
HOLD_EVERY_DESCRIPTOR = ('(bind ?n 0) (while (open "/dev/null" (sym-cat held ?n) "r") do (bind ?n (+ ?n 1))) '
                         '(printout wclips "first " (GetWebPage "%s/ok" "PARSE") crlf) '
                         '(loop-for-count (?i 0 (- ?n 1)) (close (sym-cat held ?i))) '
                         '(printout wclips "second " (GetWebPage "%s/ok" "PARSE") crlf)' % (B, B))
NOT_LOADED = "The HTTP library libcurl.so.4 could not be loaded"
# The sanitizer needs descriptors of its own to check an object's type: with none
# left it takes the fetch's own exception for a corrupt object and ends the
# process. Its build has the case of the broken library for the same report.
SANITIZED = bool(cgicase.PROGRAM) and b"__asan_init" in open(cgicase.PROGRAM, "rb").read()

CASES = [
    # A page is copied into the save file; the request is exactly the one the fetch makes.
    fetch_case("200: the body is saved and nothing is asserted", '"%s/ok" "page.html"' % B, 0, log=READ,
               files={"page.html": OK_BODY.decode("latin-1")}, requests=[head("/ok")]),
    fetch_case("an empty body gives an empty save file", '"%s/empty" "page.html"' % B, 0, log=READ,
               files={"page.html": ""}, requests=[head("/empty")]),
    fetch_case("NUL bytes and bytes above 127 are saved byte for byte", '"%s/nul" "page.bin"' % B, 0,
               log=READ, files={"page.bin": NUL_BODY.decode("latin-1")}, requests=[head("/nul")]),
    fetch_case("a chunked body is saved without its chunk sizes", '"%s/chunked" "page.txt"' % B, 0,
               log=READ, files={"page.txt": "hello world"}, requests=[head("/chunked")]),
    fetch_case("lighttpd: a static file is saved byte for byte", '"%s/page.bin" "copy.bin"' % static.base,
               0, log=READ, files={"copy.bin": STATIC.decode("latin-1")}),
    fetch_case("404 and 500: their bodies are saved, result 0, no fact", '"%s/notfound" "a.txt"' % B, 0,
               log=READ, files={"a.txt": "missing"}, requests=[head("/notfound")]),
    fetch_case("500 likewise", '"%s/fails" "a.txt"' % B, 0, log=READ, files={"a.txt": "broken"},
               requests=[head("/fails")]),
    fetch_case("the query goes out unchanged", '"%s/ok?a=1&b=2" "a.txt"' % B, 0, log=READ,
               files={"a.txt": OK_BODY.decode("latin-1")}, requests=[head("/ok?a=1&b=2")]),
    fetch_case("PARSE opens no save file", '"%s/ok" "PARSE"' % B, 0, log=READ, files={"PARSE": None},
               requests=[head("/ok")]),
    fetch_case("parse in lower case is a file name", '"%s/ok" "parse"' % B, 0, log=READ,
               files={"parse": OK_BODY.decode("latin-1")}, requests=[head("/ok")]),
    fetch_case("the URL's port is used, whatever the third argument says", '"%s/ok" "a.txt" 1 yes' % B, 0,
               log=READ, files={"a.txt": OK_BODY.decode("latin-1")}, requests=[head("/ok")]),
    # Only where nothing listens on 127.0.0.1:80; the test server, on the port given, sees nothing.
    *[Case("a URL that names no port is fetched from port 80, whatever the third argument says",
           GET("prog_name=r.clp"),
           {"r.clp": '(defrule r => (printout wclips "result " (GetWebPage "http://127.0.0.1/ok" "a.txt" %d) crlf))\n'
                     "(defrule show (declare (salience -1000)) => (facts))\n" % http.port},
           builds="current", after=http.expect_requests(),
           stdout_re=r"^Content-Type: text/html\nresult 2\n.*\(Error Internet http://127\.0\.0\.1/ok Failed to "
                     r"connect to 127\.0\.0\.1 port 80 after \d+ ms: Couldn't connect to server\)")
      for _ in range(0 if listening(80) else 1)],
    # A URL that the engine's reader would refuse bare (a byte of 0xF8 to 0xFF
    # in it) stands in the result fact as one string; an ordinary one stays a
    # symbol. Only where nothing listens on 127.0.0.1:1.
    *[Case("a URL holding %s is %s of the Error Internet fact" % (what, kind), GET("prog_name=r.clp&page=" + page),
           {"r.clp": '(defrule r (page ?p) => (printout wclips "result " '
                     '(GetWebPage (str-cat "http://127.0.0.1:1/" ?p) "PARSE") crlf))\n'
                     '(defrule s (Error Internet ?url $?) => (printout wclips "|" ?url "|" (type ?url) "|" crlf))\n'},
           builds="current", stdout=HEADER + "result 2\n|http://127.0.0.1:1/%s|%s|\n" % (shown, kind_name) + FOOTER)
      for what, page, shown, kind, kind_name in [("a byte of 0xFF", "%FFnews", "\xffnews", "a string", "STRING"),
                                                 ("only letters", "news", "news", "a symbol", "SYMBOL")]
      if not listening(1)],
    fetch_case("a proxy in the environment is never used", '"%s/ok" "a.txt"' % B, 0, log=READ,
               env={"HTTP_PROXY": "http://127.0.0.1:%d" % NOBODY, "http_proxy": "http://127.0.0.1:%d" % NOBODY},
               extra_facts=['(HTTP_PROXY "http://127.0.0.1:%d")' % NOBODY,
                            '(http_proxy "http://127.0.0.1:%d")' % NOBODY],
               files={"a.txt": OK_BODY.decode("latin-1")}, requests=[head("/ok")]),
    # Redirects: one is followed, by the "Location: " line alone.
    *[fetch_case("%s: the target's body is saved" % code, '"%s%s" "a.txt"' % (B, path), 0, log=REDIRECTED,
                 files={"a.txt": OK_BODY.decode("latin-1")}, requests=[head(path), head("/ok")])
      for code, path in (("301", "/moved"), ("302", "/found"), ("303", "/other"))],
    fetch_case("Content-Location before Location is not the target", '"%s/decoy" "a.txt"' % B, 0,
               log=REDIRECTED, files={"a.txt": OK_BODY.decode("latin-1")}, requests=[head("/decoy"), head("/ok")]),
    fetch_case("a Location line ended by a bare line feed", '"%s/bare-lf" "a.txt"' % B, 0, log=REDIRECTED,
               files={"a.txt": OK_BODY.decode("latin-1")}, requests=[head("/bare-lf"), head("/ok")]),
    fetch_case("a location header in lower case: Bad-Redirect, 101", '"%s/lower" "a.txt"' % B, 101,
               fact="(Bad-Redirect %s/lower)" % B, log=["b", "c", "d", "(Bad-Redirect %s/lower)" % B],
               files={"a.txt": ""}, requests=[head("/lower")]),
    fetch_case("only a Content-Location: Bad-Redirect, 101", '"%s/decoy-only" "a.txt"' % B, 101,
               fact="(Bad-Redirect %s/decoy-only)" % B, log=["b", "c", "d", "(Bad-Redirect %s/decoy-only)" % B],
               files={"a.txt": ""}, requests=[head("/decoy-only")]),
    *[fetch_case("a redirect to %s: Bad-Redirect, 100" % what, '"%s%s" "a.txt"' % (B, path), 100,
                 fact="(Bad-Redirect %s%s)" % (B, path), log=["b", "c", "d", "(Bad-Redirect %s%s)" % (B, path)],
                 files={"a.txt": ""}, requests=[head(path)])
      for what, path in (("https", "/to-https"), ("ftp", "/to-ftp"), ("a bare path", "/to-path"),
                         ("an empty location", "/to-nothing"), ("a port out of range", "/to-bad-port"))],
    fetch_case("a second redirect is not followed: Http-errr with its status, 102", '"%s/twice" "a.txt"' % B,
               102, fact="(Http-errr %s/twice 301)" % B, log=["b", "c", "d", "2", "(Http-errr %s/twice 301)" % B],
               files={"a.txt": ""}, requests=[head("/twice"), head("/moved")]),
    fetch_case("a redirect to a 404: Http-errr, 102", '"%s/to-missing" "a.txt"' % B, 102,
               fact="(Http-errr %s/to-missing 404)" % B,
               log=["b", "c", "d", "2", "(Http-errr %s/to-missing 404)" % B], files={"a.txt": ""},
               requests=[head("/to-missing"), head("/notfound")]),
    # Refused access, and URLs that are not http.
    fetch_case("401: Access-Denied, 100, an empty save file", '"%s/denied" "a.txt"' % B, 100,
               fact="(Access-Denied %s/denied)" % B, log=["b", "c", "d", "(Access-Denied %s/denied)" % B],
               files={"a.txt": ""}, requests=[head("/denied")]),
    fetch_case("a URL with & and a parenthesis reaches the fact as one string",
               '"%s/denied?a=1&b=(x);" "a.txt"' % B, 100, fact='(Access-Denied "%s/denied?a=1&b=(x);")' % B,
               log=["b", "c", "d", '(Access-Denied "%s/denied?a=1&b=(x);")' % B], files={"a.txt": ""},
               requests=[head("/denied?a=1&b=(x);")]),
    fetch_case("the log shows no user name or password of the URL",
               '"http://user:secret@127.0.0.1:%d/denied" "a.txt"' % http.port, 100,
               fact="(Access-Denied http://user:secret@127.0.0.1:%d/denied)" % http.port,
               log=["b", "c", "d", "(Access-Denied %s/denied)" % B], requests=[head("/denied")]),
    *[fetch_case("a %s URL: the message on the error stream, 90, no fact" % scheme, '"%s" "a.txt"' % url, 90,
                 log=["b", "c", "d"], files={"a.txt": ""},
                 stderr="Error: can only use URLs beginning with http://\n")
      for scheme, url in (("https", "https://127.0.0.1/"), ("ftp", "ftp://127.0.0.1/"), ("bare", "page.html"))],
    fetch_case("a save file in a missing folder: Error Opening Savefile, 91, no session",
               '"%s/ok" "no/such/a.txt"' % B, 91, fact="(Error Opening Savefile no/such/a.txt)",
               log=["b", "(Error Opening Savefile no/such/a.txt)"]),
    fetch_case("a lone = in the save file name is a string field of its fact",
               '"%s/ok" "no/such = a.txt"' % B, 91, fact='(Error Opening Savefile no/such "=" a.txt)',
               log=["b", '(Error Opening Savefile no/such "=" a.txt)']),
    # Argument counts.
    fetch_case("five arguments: the usage text, 0, nothing else", '"%s/ok" "a.txt" 80 1 x' % B, 0,
               before="(GetWebPage <URL> <save-file | PARSE> <port> <detailed progress report> "
                      "<local web page>", log=[], files={"a.txt": None}),
    fetch_case("one argument: the usage text too", '"%s/ok"' % B, 0,
               before="(GetWebPage <URL> <save-file | PARSE> <port> <detailed progress report> "
                      "<local web page>", log=[]),
    # Network failures.
    fetch_case("a host name that does not resolve: Error Internet, 2", '"http://nowhere.invalid/" "a.txt"', 2,
               fact="(Error Internet http://nowhere.invalid/ Could not resolve host: nowhere.invalid)",
               log=["b", "c", "d", "(Error Internet http://nowhere.invalid/ Could not resolve host: nowhere.invalid)"],
               files={"a.txt": ""}),
    fetch_case("a server that closes mid-body: Error Internet, 2, the bytes that came are saved",
               '"%s/cut" "a.txt"' % B, 2,
               fact="(Error Internet %s/cut transfer closed with 90 bytes remaining to read)" % B,
               log=READ + ["(Error Internet %s/cut transfer closed with 90 bytes remaining to read)" % B],
               files={"a.txt": "0123456789"}, requests=[head("/cut")]),
    fetch_case("a server that stalls past net.timeout: Error Internet, 2", '"%s/slow" "a.txt"' % B, 2,
               fact="(Error Internet %s/slow Operation too slow. Less than 1 bytes/sec transferred the last "
                    "1 seconds)" % B, env=CONF, extra_facts=[CONF_FACT], files_in=SHORT_TIMEOUT,
               log=READ + ["(Error Internet %s/slow Operation too slow. Less than 1 bytes/sec transferred the "
                           "last 1 seconds)" % B], files={"a.txt": "x"}, requests=[head("/slow")]),
    fetch_case("a body that stalls after 13 bytes is cut net.timeout after the last of them",
               '"%s/stall13" "a.txt"' % B, 2, fact="(Error Internet %s/stall13 %s)" % (B, TOO_SLOW), env=CONF,
               extra_facts=[CONF_FACT], files_in={"kestrelon.conf": "net.timeout = %d\n" % STALL_TIMEOUT},
               log=READ + ["(Error Internet %s/stall13 %s)" % (B, TOO_SLOW)], files={"a.txt": "0123456789abc"},
               requests=[head("/stall13")], also=let_go_within(STALL_TIMEOUT + 1.5)),
    # Every byte that comes counts, header bytes too: slow is not silent.
    fetch_case("a header line at 4 bytes a second for 6 s at net.timeout = 4: the page is saved",
               '"%s/slow-header" "a.txt"' % B, 0, env=CONF, extra_facts=[CONF_FACT],
               files_in={"kestrelon.conf": "net.timeout = 4\n"}, log=READ, files={"a.txt": "hello"},
               requests=[head("/slow-header")]),
    fetch_case("a body of a byte every 3 s at net.timeout = 5: the page is saved",
               '"%s/drip" "a.txt"' % B, 0, env=CONF, extra_facts=[CONF_FACT],
               files_in={"kestrelon.conf": "net.timeout = 5\n"}, log=READ, files={"a.txt": "abcd"},
               requests=[head("/drip")]),
    fetch_case("a server that never answers is cut net.timeout after the connection",
               '"%s/silent" "a.txt"' % B, 2, fact="(Error Internet %s/silent Operation too slow. Less than 1 "
               "bytes/sec transferred the last 1 seconds)" % B, env=CONF, extra_facts=[CONF_FACT],
               files_in=SHORT_TIMEOUT, log=["b", "c", "d", "(Error Internet %s/silent Operation too slow. Less "
                                            "than 1 bytes/sec transferred the last 1 seconds)" % B],
               files={"a.txt": ""}, requests=[head("/silent")]),
    *[Case("libcurl that cannot be opened for want of descriptors: the log gives the system's reason",
           GET("prog_name=r.clp"),
           {"r.clp": "(defrule r => %s)\n(defrule show (declare (salience -1000)) => (facts))\n"
                     % HOLD_EVERY_DESCRIPTOR},
           builds="current", limits={"RLIMIT_NOFILE": 32}, after=http.expect_requests(),
           stdout=HEADER + "first 2\nsecond 2\n" + facts_listing(*ENV_FACTS, '(prog_name "r.clp")',
                                                                    "(Error Internet %s/ok %s)" % (B, NOT_LOADED)) + FOOTER,
           log="b\nc\n(Error Internet %s/ok %s: libcurl.so.4: cannot open shared object file: Too many open "
               "files)\n" % (B, NOT_LOADED))
      for _ in range(0 if SANITIZED else 1)],
    fetch_case("a libcurl.so.4 that is no library: the log gives the dynamic linker's reason",
               '"%s/ok" "PARSE"' % B, 2, fact="(Error Internet %s/ok %s)" % (B, NOT_LOADED),
               env={"LD_LIBRARY_PATH": "{work}/lib"}, extra_facts=['(LD_LIBRARY_PATH "{work}/lib")'],
               files_in={"lib/libcurl.so.4": "not a shared library\n" * 8},
               log=["b", "c", "(Error Internet %s/ok %s: {work}/lib/libcurl.so.4: invalid ELF header)" % (B, NOT_LOADED)]),
    Case("a server that trickles past net.total_timeout: Error Internet, 2, what came is saved",
         GET("prog_name=r.clp", **CONF),
         {"r.clp": '(defrule r => (printout wclips "result " (GetWebPage "%s/trickle" "a.txt") crlf))\n'
                   "(defrule show (declare (salience -1000)) => (facts))\n" % B, **SHORT_TOTAL},
         builds="current", files={"a.txt": only_x}, after=ended_within(5),
         stdout_re=r"^Content-Type: text/html\nresult 2\n.*\(Error Internet %s/trickle Operation timed out after "
                   r"\d+ milliseconds with \d+ out of 200 bytes received\)\n" % B),
    # The save file keeps its old page until the fetch ends, and a write that fails
    # keeps it for good.
    Case("the save file holds its old page while the fetch runs", GET("prog_name=r.clp", SAVE="{work}/a.txt"),
         {"r.clp": '(defrule r (SAVE ?p) => (printout wclips "result " (GetWebPage (str-cat "%s/peek?" ?p) ?p) '
                   'crlf))\n' % B, "a.txt": "old page"},
         builds="current", stdout=HEADER + "result 0\n" + FOOTER, files={"a.txt": "then: old page"},
         after=lambda: None if b" /peek?" in b"".join(http.taken()[-1:]) else "no request for /peek"),
    fetch_case("a body past a file size limit: Error Opening Savefile, 91, the old page kept",
               '"%s/big" "a.txt"' % B, 91, fact="(Error Opening Savefile a.txt)",
               log=READ + ["(Error Opening Savefile a.txt)"], files_in={"a.txt": "old page"},
               files={"a.txt": "old page"}, requests=[head("/big")], limits={"RLIMIT_FSIZE": 50000}),
    fetch_case("a save file the process may not write: Error Opening Savefile, 91, the old page kept",
               '"%s/ok" "a.txt"' % B, 91, fact="(Error Opening Savefile a.txt)",
               log=["b", "(Error Opening Savefile a.txt)"], files_in={"a.txt": made_read_only("old page")},
               files={"a.txt": "old page"}, requests=[], capabilities=False),
    fetch_case("a save file of two names: both names get the page", '"%s/ok" "a.txt"' % B, 0, log=READ,
               files_in={"a.txt": "old page", "b.txt": linked_hard_to("a.txt")},
               files={"a.txt": OK_BODY.decode("latin-1"), "b.txt": OK_BODY.decode("latin-1")},
               requests=[head("/ok")]),
    fetch_case("a device is written in place", '"%s/ok" "/dev/null"' % B, 0, log=READ, requests=[head("/ok")]),
    # A FIFO would hold the request until a reader came: it is not opened.
    fetch_case("a save file that is a FIFO: not waited on, Error Opening Savefile, 91",
               '"%s/ok" "a.txt"' % B, 91, fact="(Error Opening Savefile a.txt)",
               log=["b", "(Error Opening Savefile a.txt)"], files_in={"a.txt": made_fifo},
               files={"a.txt": still_fifo},
               requests=[]),
    # The earlier build has no GetWebPage: the rule does not load.
    Case("the earlier build has no GetWebPage", GET("prog_name=r.clp"),
         {"r.clp": '(defrule r => (GetWebPage "%s/ok" "a.txt"))\n' % B}, builds="earlier",
         stdout=HEADER + missing_function("GetWebPage") +
                         "(defrule MAIN::r\n   =>\n   (GetWebPage\n" + FOOTER,
         after=http.expect_requests()),
]
