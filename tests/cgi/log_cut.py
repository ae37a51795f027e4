#!/usr/bin/env python3
"""A log line that reaches the file only in part (a full disk; here a file size
limit, which cuts a write the same way and needs no privileges) still ends with
a line end, so the next request's lines start on their own.

  tests/cgi/log_cut.py --program build/kestrelon
"""

import argparse
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cgicase import strip_stamps  # noqa: E402

EARLIER = "first line\n"
ROOM = 6  # bytes of the request's first line that still fit under the limit


def run(program, work, limit=None, descriptors=None):
    """A request without a program name, which logs three lines; the log after it
    ("" when the request could not make it). With descriptors,
    the log's descriptor is the last one the process may open: the cut line must be
    ended through it, since no other can be opened (nor could one reach the file
    written when it had been renamed in the meantime)."""
    def limited():
        # Ignored, the signal of an oversized write leaves the write cut and the
        # program going, as a full disk does.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        if descriptors:
            resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))
    subprocess.run([program], cwd=work, env={"REQUEST_METHOD": "GET", "QUERY_STRING": "x=1"},
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   preexec_fn=limited if limit else None, timeout=60)
    if not os.path.exists(os.path.join(work, "KESTRELON.LOG")):
        return ""
    with open(os.path.join(work, "KESTRELON.LOG"), encoding="latin-1", newline="") as f:
        return f.read()


def cut_and_next(program, work, whole, descriptors):
    """Failures of a request whose first log line the limit cuts, and of the next."""
    os.remove(os.path.join(work, "KESTRELON.LOG"))
    with open(os.path.join(work, "KESTRELON.LOG"), "w") as f:
        f.write(EARLIER)
    run(program, work, limit=len(EARLIER) + ROOM, descriptors=descriptors)
    got = run(program, work)
    lines = got.split("\n")
    failures = []
    if lines[0] + "\n" != EARLIER:
        failures.append("the earlier line changed: %r" % lines[0])
    if len(lines) < 2 or len(lines[1]) != ROOM - 1:
        failures.append("the cut line is not ended where the limit cut it: %r" % (lines[1:2],))
    if strip_stamps("\n".join(lines[2:])) != whole:
        failures.append("the next request's lines are not whole lines of their own:\n%r\nexpected\n%r"
                        % ("\n".join(lines[2:]), whole))
    return ["%s (descriptors: %s)" % (failure, descriptors or "no limit") for failure in failures]


def fewest_descriptors(program, work):
    """The lowest descriptor limit under which the request still logs its first
    line: the log's descriptor is then the last one the process may open (how many
    come before it differs between builds, a sanitizer opens some of its own)."""
    for descriptors in range(4, 64):
        if os.path.exists(os.path.join(work, "KESTRELON.LOG")):
            os.remove(os.path.join(work, "KESTRELON.LOG"))
        if run(program, work, limit=1 << 30, descriptors=descriptors):
            return descriptors
    raise RuntimeError("no descriptor limit below 64 lets the request log")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    work = tempfile.mkdtemp(prefix="klogcut-")
    try:
        whole = strip_stamps(run(program, work))
        failures = []
        for descriptors in (None, fewest_descriptors(program, work)):
            failures += cut_and_next(program, work, whole, descriptors)
        for failure in failures:
            print("FAIL " + failure)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
