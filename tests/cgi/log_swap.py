#!/usr/bin/env python3
"""A link swapped in at the name of the site's log while a request logs: the
lines keep going to the log the request opened, and the file the link points to
(a rule file) receives nothing.

The request logs a first line, so that it has taken the site's log, then waits
on a FIFO until a link to victim.clp stands at the log's name (put there as
`ln -s victim.clp tmp.lnk; mv -T tmp.lnk site.log` puts it), and then logs many
more lines while the link is swapped in again and again.

  tests/cgi/log_swap.py --program build/kestrelon
"""

import argparse
import errno
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

LINES = 2000
LINE = "Error - cannot open HTML file none.html to parse"
VICTIM = '(defrule v => (printout wclips "victim" crlf))\n'
RULES = """(defrule r
  =>
  (ImportHTML "none.html")
  (open "go" go "r")
  (readline go)
  (close go)
  (loop-for-count (?i 1 %d) do (ImportHTML "none.html"))
  (printout wclips "logged" crlf))
""" % LINES
PATIENCE = 60  # seconds for any one step: far beyond what it takes on a loaded machine


def swap_link_in(work):
    """What `ln -s victim.clp tmp.lnk; mv -T tmp.lnk site.log` does."""
    link = os.path.join(work, "tmp.lnk")
    os.symlink("victim.clp", link)
    os.rename(link, os.path.join(work, "site.log"))


def wait_for(condition, request, what):
    deadline = time.monotonic() + PATIENCE
    while not condition():
        if request.poll() is not None:
            raise RuntimeError("the request ended (status %d) before %s" % (request.returncode, what))
        if time.monotonic() > deadline:
            raise RuntimeError("no %s within %d s" % (what, PATIENCE))
        time.sleep(0.01)


def open_for_writing(path, request):
    """The FIFO's writing end, once the request has opened its reading end."""
    opened = []

    def ready():
        try:
            opened.append(os.open(path, os.O_WRONLY | os.O_NONBLOCK))
            return True
        except OSError as error:
            if error.errno != errno.ENXIO:
                raise
            return False
    wait_for(ready, request, "reader of the FIFO")
    return opened[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    work = tempfile.mkdtemp(prefix="klogswap-")
    request = None
    stop = threading.Event()
    swapper = None
    try:
        for name, text in (("r.clp", RULES), ("victim.clp", VICTIM), ("site.log", "")):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        os.mkfifo(os.path.join(work, "go"))
        # The log the request opens, held open here so that it can still be read
        # when a link stands at its name.
        log = os.open(os.path.join(work, "site.log"), os.O_RDONLY)
        request = subprocess.Popen([program], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env={"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=r.clp",
                                        "HTTP_LOG": "site.log"})
        wait_for(lambda: os.fstat(log).st_size > 0, request, "first line in the site's log")
        swap_link_in(work)

        def keep_swapping():
            while not stop.is_set():
                swap_link_in(work)
        swapper = threading.Thread(target=keep_swapping)
        swapper.start()
        go = open_for_writing(os.path.join(work, "go"), request)
        os.write(go, b"go\n")
        os.close(go)
        out, err = request.communicate(timeout=PATIENCE)
        stop.set()
        swapper.join()
        with open(os.path.join(work, "victim.clp")) as f:
            victim = f.read()
        with os.fdopen(log, encoding="latin-1") as f:
            lines = [line for line in f.read().split("\n") if line.endswith(LINE)]
        failures = []
        if request.returncode != 0 or b"logged" not in out:
            failures.append("the request ended with status %d: %r %r" % (request.returncode, out[-200:], err[-200:]))
        if victim != VICTIM:
            failures.append("the rule file behind the link received %d bytes: %r"
                            % (len(victim) - len(VICTIM), victim[len(VICTIM):][:160]))
        if len(lines) != LINES + 1:
            failures.append("the site's log holds %d of the request's %d lines" % (len(lines), LINES + 1))
        for failure in failures:
            print("FAIL " + failure)
        if not failures:
            print("log_swap: %d lines in the site's log, none through the link" % len(lines))
        return 1 if failures else 0
    finally:
        stop.set()
        if swapper:
            swapper.join()
        if request and request.poll() is None:
            request.kill()
            request.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
