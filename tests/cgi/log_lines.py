#!/usr/bin/env python3
"""32 requests at once, each logging long lines into the one log file of the
program's directory: every line must arrive whole, none mixed with another's. In the
earlier build the same holds for the rules' own log (StartLog and the router "log")
and the trace file test.txt.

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
LINES = 150         # log lines per request: one per HTML file the rules cannot open
LENGTH = 9000       # bytes of each logged name, beyond the 8 KB of a stdio buffer
CANNOT_OPEN = "Error - cannot open HTML file "
TO_PARSE = " to parse"


def name(process, line):
    """A file name that no file has (it is too long for one), logged whole."""
    head = "p%02dl%02d(" % (process, line)
    return head + chr(ord("a") + (process + line) % 26) * (LENGTH - len(head))


RULE_LINES = 10     # (at most the 10 open databases) lines per request into the rules' own log and into test.txt (earlier build)


def rules(process, earlier):
    """The request's rule file: each field f names an HTML file that cannot be opened,
    which the log says. In the earlier build it prints long lines to the rules'
    own log, and opens databases by long names, which the trace file shows."""
    calls = ['(printout wclips "ran" crlf)']
    if earlier:
        calls.append('(StartLog "rules.log")')
        for line in range(RULE_LINES):
            calls.append('(printout log "%s" crlf)' % name(process, line))
            calls.append('(OpenDatabase "DAO" "%s")' % name(process, line))
    return "(defrule r => %s)\n(defrule each (f ?name) => (ImportHTML ?name))\n" % "\n  ".join(calls)


def whole_lines(path, expected, prefix=""):
    """A failure text unless the file's lines of more than 1000 bytes are exactly the
    expected texts after the prefix, each once."""
    with open(path, encoding="latin-1", newline="") as f:
        long_lines = [line for line in strip_stamps(f.read()).split("\n") if len(line) > 1000]
    got = sorted(line[len(prefix):] if line.startswith(prefix) else line for line in long_lines)
    if got == sorted(expected):
        return None
    broken = [line[:80] for line in got if line not in expected]
    return ("%s: %d long lines of %d, %d not whole, e.g. %r"
            % (os.path.basename(path), len(got), len(expected), len(broken), broken[:3]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    work = tempfile.mkdtemp(prefix="klog-")
    try:
        earlier = os.path.basename(program).endswith("3")
        for process in range(PROCESSES):
            with open(os.path.join(work, "r%02d.clp" % process), "w") as f:
                f.write(rules(process, earlier))
        # The bodies wait in files, so that no process waits for another's body
        # to pass through a pipe: they all run, and write, at the same time.
        bodies = []
        for process in range(PROCESSES):
            # suppress_errors: the failed opens of the earlier build leave no log lines.
            body = ("prog_name=r%02d.clp&suppress_errors=1&" % process
                    + "&".join("f=" + name(process, line) for line in range(LINES))).encode()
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
        # Each line: the message around one whole name.
        names = sorted(line[len(CANNOT_OPEN):-len(TO_PARSE)] for line in got)
        broken = [line[:80] for line in got if not line.startswith(CANNOT_OPEN) or not line.endswith(TO_PARSE)
                  or line[len(CANNOT_OPEN):-len(TO_PARSE)] not in expected]
        if failed or names != expected:
            print("%d requests failed; %d lines of %d, %d not whole, e.g. %r"
                  % (len(failed), len(got), len(expected), len(broken), broken[:3]))
            return 1
        if earlier:
            said = [n for n in (name(p, l) for p in range(PROCESSES) for l in range(RULE_LINES))]
            failures = [failure for failure in (whole_lines(os.path.join(work, "rules.log"), said),
                                                whole_lines(os.path.join(work, "test.txt"), said, "0 "))
                        if failure]
            if failures:
                print("\n".join(failures))
                return 1
        print("log_lines: %d lines of %d bytes from %d requests, all whole" % (len(got), len(got[0]), PROCESSES))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
