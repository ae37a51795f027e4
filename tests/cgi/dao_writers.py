#!/usr/bin/env python3
"""Requests that write one SQLite file at the same time, as a busy site sends them.

  tests/cgi/dao_writers.py --program build/kestrelon [--only NAME ...] [--at-once N]

Each request posts a number n to a rule program that opens rows.db through DAO
and inserts the row (n), then writes "stored n". What a site relies on:

- lighttpd: 240 POSTs, 16 at a time: every row stored exactly once, every page
  the page of a stored row (none shows an error page);
- another process holding the write lock for a second: the request waits, then
  stores; the same when the lock keeps the file's schema from being read at open;
- a lock held past dao.busy_timeout (1 second in kestrelon.conf): the page
  reports the lock (3218) once the second is over, not a file that cannot be
  opened (3051), and no row is stored;
- another process taking the write lock again and again, in bursts of 95 ms
  with 2 ms between them, for 3 seconds: a request with a time-out of 1 second
  finds one of the gaps and stores its row;
- writers killed with SIGKILL while they write: the file stays valid and holds
  every row whose page arrived, each once.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from cgicase import FOOTER, POST  # noqa: E402
from peers import free_port  # noqa: E402

STORE_RULES = """(defrule store
  (n ?n)
  =>
  (Title "Stored")
  (OpenDatabase "DAO" "rows.db")
  (bind ?number (string-to-field ?n))
  (if (integerp ?number) then
    (DoSQL 0 (str-cat "INSERT INTO Rows (N) VALUES (" ?number ")"))
    (printout wclips "stored " ?number crlf)))
"""

SERVED = 240
AT_ONCE = 16


class Site:
    """A scratch folder holding a copy of the program, the module it opens SQLite
    from, the rule file, an empty rows.db and, when given, kestrelon.conf."""

    def __init__(self, program, conf=None):
        self.root = tempfile.mkdtemp(prefix="kdao-")
        self.cgi = os.path.join(self.root, "cgi-bin")
        os.makedirs(self.cgi)
        self.name = os.path.basename(program)
        shutil.copy(program, os.path.join(self.cgi, self.name))
        module = os.path.join(os.path.dirname(program), "kestrelon-sqlite.so")
        if os.path.exists(module):
            shutil.copy(module, self.cgi)
        with open(os.path.join(self.cgi, "store.clp"), "w") as f:
            f.write(STORE_RULES)
        if conf:
            with open(os.path.join(self.cgi, "kestrelon.conf"), "w") as f:
                f.write(conf)
        self.db = os.path.join(self.cgi, "rows.db")
        connection = sqlite3.connect(self.db)
        connection.execute("CREATE TABLE Rows (N INTEGER)")
        connection.commit()
        connection.close()

    def start(self, n):
        """The program run as a CGI program for one POST of n."""
        env, body = POST("prog_name=store.clp&n=%d" % n)
        process = subprocess.Popen([os.path.join(self.cgi, self.name)], cwd=self.cgi, env=env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        process.stdin.write(body)
        process.stdin.close()
        return process

    def post(self, n):
        process = self.start(n)
        out = process.stdout.read().decode("latin-1")
        process.wait(timeout=60)
        return out

    def rows(self):
        connection = sqlite3.connect(self.db, timeout=30)
        try:
            return sorted(n for (n,) in connection.execute("SELECT N FROM Rows"))
        finally:
            connection.close()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def stored_page(page, n):
    return page.endswith("stored %d\n%s" % (n, FOOTER)) and "Kestrelon Error" not in page


class Lock:
    """Another process's lock on the file, held for a time from another thread:
    "IMMEDIATE" keeps writers out, "EXCLUSIVE" readers too."""

    def __init__(self, path, kind, seconds):
        self.connection = sqlite3.connect(path, isolation_level=None, check_same_thread=False)
        self.connection.execute("BEGIN " + kind)
        self.connection.execute("INSERT INTO Rows VALUES (-1)")
        self.thread = threading.Timer(seconds, self.release)
        self.thread.start()

    def release(self):
        self.connection.execute("ROLLBACK")
        self.connection.close()


def check_served(program, failures, at_once=AT_ONCE):
    site = Site(program)
    server = None
    try:
        port = free_port()
        conf = os.path.join(site.root, "lighttpd.conf")
        with open(conf, "w") as f:
            f.write('server.modules = ("mod_cgi", "mod_alias")\nserver.document-root = "%s"\n'
                    'server.bind = "127.0.0.1"\nserver.port = %d\nserver.errorlog = "%s/error.log"\n'
                    'alias.url = ("/cgi-bin/" => "%s/")\ncgi.assign = ("%s" => "")\n'
                    % (site.root, port, site.root, site.cgi, site.name))
        server = subprocess.Popen(["timeout", "300", "lighttpd", "-D", "-f", conf],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        url = "http://127.0.0.1:%d/cgi-bin/%s" % (port, site.name)
        deadline = time.time() + 10
        while time.time() < deadline:
            try:
                urllib.request.urlopen(url, timeout=5).read()
                break
            except OSError:
                time.sleep(0.05)

        def post(n):
            request = urllib.request.Request(url, data=("prog_name=store.clp&n=%d" % n).encode())
            request.add_header("Content-Type", "application/x-www-form-urlencoded")
            with urllib.request.urlopen(request, timeout=120) as answer:
                return n, answer.read().decode("latin-1")

        with concurrent.futures.ThreadPoolExecutor(at_once) as pool:
            pages = list(pool.map(post, range(SERVED)))
        wrong = [(n, page) for n, page in pages if not stored_page(page, n)]
        if wrong:
            n, page = wrong[0]
            failures.append("served: %d of %d pages are no stored row's; the first (n=%d): %r"
                            % (len(wrong), SERVED, n, page[-400:]))
        rows = site.rows()
        if rows != list(range(SERVED)):
            failures.append("served: %d rows stored for %d POSTs at %d concurrent, %d distinct"
                            % (len(rows), SERVED, at_once, len(set(rows))))
    finally:
        if server:
            os.killpg(server.pid, signal.SIGTERM)
            server.wait()
        site.remove()


def locked_post(site, kind, seconds):
    """A POST of 7 while another process holds a lock of the kind for the
    seconds: its page, and how long it took."""
    lock = Lock(site.db, kind, seconds)
    started = time.time()
    page = site.post(7)
    took = time.time() - started
    lock.thread.join()
    return page, took


def check_waits(program, failures):
    for kind, where in (("IMMEDIATE", "a statement"), ("EXCLUSIVE", "the open")):
        site = Site(program)
        try:
            page, took = locked_post(site, kind, 1.0)
            if not stored_page(page, 7) or site.rows() != [7]:
                failures.append("a lock held for a second at %s: rows %r, page %r" % (where, site.rows(), page[-400:]))
            elif took < 0.9:
                failures.append("a lock held for a second at %s: the request ended after %.2f s" % (where, took))
        finally:
            site.remove()


LOCKED = re.compile(r"Error Message: The database is locked: database is locked\.  \(3218\)")


def check_timeout(program, failures):
    for kind, where in (("IMMEDIATE", "a statement"), ("EXCLUSIVE", "the open")):
        site = Site(program, conf="dao.busy_timeout = 1\n")
        try:
            # The lock outlasts the time-out by far, so that a request that gave
            # up after its second is told apart from one that waited for the
            # lock, also when a busy machine starts the sanitizer build slowly.
            page, took = locked_post(site, kind, 8.0)
            if not LOCKED.search(page) or "cannot be opened" in page:
                failures.append("a lock past the time-out at %s: page %r" % (where, page[-600:]))
            if not 0.9 < took < 6.0:
                failures.append("a lock past the time-out at %s: the request ended after %.2f s" % (where, took))
            if site.rows():
                failures.append("a lock past the time-out at %s: rows %r" % (where, site.rows()))
        finally:
            site.remove()


def check_killed(program, failures):
    site = Site(program)
    try:
        randomness = random.Random(21)
        processes = [(n, site.start(n)) for n in range(60)]
        for n, process in processes:
            if n % 2:
                time.sleep(randomness.uniform(0, 0.01))
                process.send_signal(signal.SIGKILL)
        whole = []
        for n, process in processes:
            out = process.stdout.read().decode("latin-1")
            process.wait(timeout=60)
            if process.returncode == 0 and stored_page(out, n):
                whole.append(n)
        connection = sqlite3.connect(site.db, timeout=30)
        try:
            check = connection.execute("PRAGMA integrity_check").fetchall()
        finally:
            connection.close()
        if check != [("ok",)]:
            failures.append("killed writers: integrity_check says %r" % (check,))
        rows = site.rows()
        if len(rows) != len(set(rows)) or not set(whole) <= set(rows):
            failures.append("killed writers: rows %r, pages of stored rows %r" % (rows, whole))
        if not stored_page(site.post(100), 100) or 100 not in site.rows():
            failures.append("killed writers: a request after them does not store")
    finally:
        site.remove()


class Bursts:
    """Another process's write lock taken, held for the burst and let go for the
    gap, again and again for the seconds, from another thread. Its writes go to
    a table of its own."""

    def __init__(self, path, burst, gap, seconds):
        self.connection = sqlite3.connect(path, isolation_level=None, check_same_thread=False)
        self.connection.execute("CREATE TABLE IF NOT EXISTS Bursts (N INTEGER)")
        self.burst, self.gap, self.seconds = burst, gap, seconds
        self.started = threading.Event()
        self.thread = threading.Thread(target=self.run)
        self.thread.start()
        self.started.wait()

    def run(self):
        end = time.time() + self.seconds
        try:
            while time.time() < end:
                self.connection.execute("BEGIN IMMEDIATE")
                self.connection.execute("INSERT INTO Bursts VALUES (1)")
                self.started.set()
                time.sleep(self.burst)
                self.connection.execute("COMMIT")
                time.sleep(self.gap)
        finally:
            self.started.set()
            self.connection.close()


def check_bursts(program, failures):
    site = Site(program, conf="dao.busy_timeout = 1\n")
    try:
        bursts = Bursts(site.db, 0.095, 0.001, 3.0)
        page = site.post(7)
        bursts.thread.join()
        if not stored_page(page, 7) or site.rows() != [7]:
            failures.append("a write lock taken in bursts: rows %r, page %r" % (site.rows(), page[-600:]))
    finally:
        site.remove()


CHECKS = {"served": check_served, "waits": check_waits, "timeout": check_timeout, "bursts": check_bursts,
          "killed": check_killed}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--only", action="append", choices=sorted(CHECKS))
    parser.add_argument("--at-once", type=int, help="the served check's concurrency (default %d)" % AT_ONCE)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    failures = []
    for name in args.only or CHECKS:
        if name == "served" and args.at_once:
            check_served(program, failures, args.at_once)
        else:
            CHECKS[name](program, failures)
    for failure in failures:
        print("FAIL: " + failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
