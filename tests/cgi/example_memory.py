#!/usr/bin/env python3
"""The examples that answer from several fields, each sent its own fields a
thousand times and more, as any visitor may inside the 256 KiB body limit that
the README sets: the page answers the last field of each name, and the request's
peak memory (maximum resident set) stays below 64 MiB and within twice that of
a request of as many fields, of as many bytes, that no rule reads.

A rule that joins such fields combination by combination takes gigabytes here,
so each request runs under an address-space limit: a regression fails at once
instead of taking the machine. The sanitizer build reserves terabytes of
address space and inflates every allocation, so there the program's resident
set is watched (and the program killed past the limit) instead, and the bounds
are looser: 128 MiB and three times the request that no rule reads.

  tests/cgi/example_memory.py --program build/kestrelon
"""

import argparse
import os
import resource
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cgicase import GET, POST, strip_stamps  # noqa: E402
from peers import free_port  # noqa: E402

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
MIB = 1 << 20
ADDRESS_LIMIT = 512 * MIB        # plain build: far above a request's need, far below a join's
WATCHED_LIMIT = 1024 * MIB       # sanitizer build: the resident set at which the program is killed
SECONDS = 120                    # a request of the plain build takes a tenth of a second
BODY_LIMIT = 256 * 1024         # the README's limit of a request body, which every request here keeps
NOT_SENT = "SendMail: the message was not sent: the mail server could not be reached or broke off the connection\n"


def fields(names, count, value):
    """count rounds of the named fields, each value made by value(name, round)."""
    return "".join("&%s=%s" % (name, value(name, i)) for i in range(count) for name in names)


def numbered(name, i):
    return "%s%d" % (name[0], i)


def carried(name, i):
    """A name as the colour page's fact dump carries it back; a colour as the form posts it."""
    return "%s%d+QRXHF" % (name[0], i) if name == "name" else numbered(name, i)


def unread(names):
    """The same names in capitals: as many fields of as many bytes, which no rule reads."""
    return [name.upper() for name in names]


def guestbook_holds(*rows):
    def check(work):
        connection = sqlite3.connect(os.path.join(work, "guestbook.db"))
        try:
            got = connection.execute("SELECT Visitor, Message FROM Entries ORDER BY Id").fetchall()
        finally:
            connection.close()
        return None if got == list(rows) else "guest book entries %r" % (got[-3:],)
    return check


def database(sql_name):
    def make(work):
        connection = sqlite3.connect(os.path.join(work, sql_name.replace(".sql", ".db")))
        with open(os.path.join(EXAMPLES, sql_name), encoding="utf-8") as f:
            connection.executescript(f.read())
        connection.commit()
        connection.close()
    return make


SIGNED = [("Ada", "First!"), ("Brian", 'It\'s a "fine" book.')]

# program, request maker (the fields after prog_name), fields, count, value,
# fixture, texts the page holds exactly once, the log's text, a check of the folder
EXAMPLES_SENT = [
    ("contact.clp", GET, ("message", "visitor", "reply"), 1000, numbered, None,
     ["<TITLE>Contact us</TITLE>", "<h1>Sorry</h1>Your message could not be sent just now."], NOT_SENT, None),
    ("guestbook.clp", POST, ("visitor", "message"), 2000, numbered, database("guestbook.sql"),
     ["<TITLE>Guest book</TITLE>", "<tr>\n<td>\nv1999</td><td>\nm1999</td></tr>", "Thank you for signing."], "",
     guestbook_holds(*SIGNED, ("v1999", "m1999"))),
    ("carry.clp", POST, ("name", "colour"), 1500, carried, None,
     ["<TITLE>Carried facts: done</TITLE>",
      "<h1>Step 3 of 3</h1>n1499 likes c1499.<p>The name came back carried as: n1499 QRXHF<p>"], "", None),
    ("shop.clp", POST, ("order", "customer", "add"), 1000, numbered, database("shop.sql"),
     ["<TITLE>The shop</TITLE>", "Your order could not be sent just now; your basket is kept.",
      "<tr>\n<td>\nTotal</td><td>\n</td><td>\n13.40</td></tr>"], NOT_SENT, None),
]


def resident(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def run(program, work, request, sanitized):
    """(exit status, standard output, peak resident set in bytes, what stopped it or None)."""
    env, stdin = request

    def limited():
        if not sanitized:
            resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_LIMIT, ADDRESS_LIMIT))
    child = subprocess.Popen([program], cwd=work, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, preexec_fn=limited)
    out = []
    reader = threading.Thread(target=lambda: out.append(child.stdout.read()))
    reader.start()
    try:
        child.stdin.write(stdin)
    except BrokenPipeError:
        pass
    child.stdin.close()
    stopped = None
    deadline = time.monotonic() + SECONDS
    while True:
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid:
            break
        if stopped is None and sanitized and resident(child.pid) > WATCHED_LIMIT:
            stopped = "killed past %d MiB" % (WATCHED_LIMIT // MIB)
            os.kill(child.pid, signal.SIGKILL)
        elif stopped is None and time.monotonic() > deadline:
            stopped = "killed after %d s" % SECONDS
            os.kill(child.pid, signal.SIGKILL)
        time.sleep(0.01)
    child.returncode = os.waitstatus_to_exitcode(status)
    reader.join()
    return child.returncode, out[0].decode("latin-1"), usage.ru_maxrss * 1024, stopped


def attempt(program, example, make, names, count, value, fixture, folder_check, sanitized, port):
    """One request to the example in a fresh folder: (exit status, page, peak,
    what stopped it or None, the log's text, the folder check's failure or None)."""
    work = tempfile.mkdtemp(prefix="kmem-")
    try:
        shutil.copy(os.path.join(EXAMPLES, example), work)
        if fixture:
            fixture(work)
        conf = os.path.join(work, "kestrelon.conf")
        with open(conf, "w") as f:
            f.write("mail.smtp_url = smtp://127.0.0.1:%d\n" % port)
        cookie = {"HTTP_COOKIE": "basket=b12"} if example == "shop.clp" else {}
        request = make("prog_name=%s%s" % (example, fields(names, count, value)), KESTRELON_CONF=conf, **cookie)
        assert len(request[1] or request[0].get("QUERY_STRING", "")) <= BODY_LIMIT
        status, page, peak, stopped = run(program, work, request, sanitized)
        log = ""
        if os.path.exists(os.path.join(work, "KESTRELON.LOG")):
            with open(os.path.join(work, "KESTRELON.LOG"), encoding="latin-1", newline="") as f:
                log = strip_stamps(f.read())
        return status, page, peak, stopped, log, folder_check(work) if folder_check else None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    with open(program, "rb") as f:
        sanitized = b"__asan_init" in f.read()
    most, times = (128 * MIB, 3) if sanitized else (64 * MIB, 2)
    port = free_port()  # nothing listens there: each mail send fails at once
    failures = []
    for example, make, names, count, value, fixture, texts, log_text, folder_check in EXAMPLES_SENT:
        what = "%s, %d of each of %s" % (example, count, ", ".join(names))
        _, _, plain, plain_stopped, _, _ = attempt(program, example, make, unread(names), count, value, fixture,
                                                   None, sanitized, port)
        status, page, peak, stopped, log, folder = attempt(program, example, make, names, count, value, fixture,
                                                           folder_check, sanitized, port)
        print("%s: peak %.1f MiB; as many fields that no rule reads: %.1f MiB" % (what, peak / MIB, plain / MIB))
        problems = [text for text in (stopped, plain_stopped and "unread fields: " + plain_stopped, folder) if text]
        if status != 0:
            problems.append("exit status %d" % status)
        for text in texts:
            found = page.count(text)
            if found != 1:
                problems.append("the page holds %r %d times" % (text, found))
        if log != log_text:
            problems.append("log %r, expected %r" % (log[:300], log_text))
        if peak >= most:
            problems.append("peak %.1f MiB, not below %d MiB" % (peak / MIB, most // MIB))
        if peak > times * plain:
            problems.append("peak %.1f MiB, more than %d times the %.1f MiB of as many unread fields"
                            % (peak / MIB, times, plain / MIB))
        if problems:
            failures.append(what)
            print("FAIL %s:\n  %s\n  page ends %r" % (what, "\n  ".join(problems), page[-300:]))
    print("%d examples, %d failed" % (len(EXAMPLES_SENT), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
