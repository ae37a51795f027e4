#!/usr/bin/env python3
"""32 requests at once, each logging long lines into the one log file of the
program's directory: every line must arrive whole, none mixed with another's.

  tests/cgi/log_lines.py --program build/kestrelon
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cgicase import strip_stamps  # noqa: E402

PROCESSES = 32
LINES = 150         # log lines per request: one per field left out
LENGTH = 9000       # bytes of each logged name, beyond the 8 KB of a stdio buffer
LEFT_OUT = "Request fact left out: "


def name(process, line):
    """A field name that is left out and logged whole: it holds a parenthesis."""
    head = "p%02dl%02d(" % (process, line)
    return head + chr(ord("a") + (process + line) % 26) * (LENGTH - len(head))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    work = tempfile.mkdtemp(prefix="klog-")
    try:
        with open(os.path.join(work, "r.clp"), "w") as f:
            f.write("(defrule r => (printout wclips \"ran\" crlf))\n")
        # The bodies wait in files, so that no process waits for another's body
        # to pass through a pipe: they all run, and write, at the same time.
        bodies = []
        for process in range(PROCESSES):
            body = ("prog_name=r.clp&" + "&".join(name(process, line) + "=1" for line in range(LINES))).encode()
            path = os.path.join(work, "body%02d" % process)
            with open(path, "wb") as f:
                f.write(body)
            bodies.append((path, len(body)))
        running = []
        for path, length in bodies:
            env = {"REQUEST_METHOD": "POST", "CONTENT_TYPE": "application/x-www-form-urlencoded",
                   "CONTENT_LENGTH": str(length)}
            with open(path, "rb") as stdin:
                running.append(subprocess.Popen([program], cwd=work, env=env, stdin=stdin,
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        failed = [started.args for started in running if started.wait(timeout=120) != 0]
        with open(os.path.join(work, "KESTRELON.LOG"), encoding="latin-1", newline="") as f:
            got = strip_stamps(f.read()).split("\n")
        expected = sorted(name(p, l) for p in range(PROCESSES) for l in range(LINES))
        if got[-1] == "":
            got.pop()
        # Each line: the message, then after its last ": " one whole name.
        names = sorted(line[line.rfind(": ") + 2:] for line in got)
        broken = [line[:80] for line in got if not line.startswith(LEFT_OUT) or
                  line[line.rfind(": ") + 2:] not in expected]
        if failed or names != expected:
            print("%d requests failed; %d lines of %d, %d not whole, e.g. %r"
                  % (len(failed), len(got), len(expected), len(broken), broken[:3]))
            return 1
        print("log_lines: %d lines of %d bytes from %d requests, all whole" % (len(got), len(got[0]), PROCESSES))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
