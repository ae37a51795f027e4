#!/usr/bin/env python3
"""Log lines on a full disk (a small tmpfs, filled, in a mount namespace of the
program's own) land on standard error, whole and in order, and never in the
page: once where the log is made but takes no byte, once where the log takes the
first few bytes of its first line (that cut line is still ended).

Needs the superuser to mount; skipped (status 77) where it cannot be set up.

  tests/cgi/log_full.py --program build/kestrelon
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cgicase import FOOTER, HEADER, NO_PROGRAM_LINES, error_section, strip_stamps  # noqa: E402

SKIPPED = 77
PAGE = 4096  # what tmpfs gives a file at a time: the room left after an old log
ROOM = 6  # bytes of the first line that still fit beside the old log
OLD_LOG = "x" * (PAGE - ROOM - 1) + "\n"


def run_on_full_disk(program, folder, old_log):
    """One request without prog_name run in folder, a tmpfs with no block left
    (the log holding old_log, when given, beforehand); its page, its standard error
    and the log afterwards (None when there was none)."""
    script = ('mount -t tmpfs -o size=64k kestrelon-full "$1" || exit 99\n'
              'if [ -f "$1.in/KESTRELON.LOG" ]; then cp "$1.in/KESTRELON.LOG" "$1"/ || exit 99; fi\n'
              'dd if=/dev/zero of="$1/fill" bs=1k 2>/dev/null\n'
              'cd "$1" && "$2"; status=$?\n'
              'if [ -f KESTRELON.LOG ]; then cp KESTRELON.LOG "$1.out"/; fi\n'
              'exit $status\n')
    for suffix in (".in", ".out"):
        shutil.rmtree(folder + suffix, ignore_errors=True)
        os.mkdir(folder + suffix)
    if old_log is not None:
        with open(os.path.join(folder + ".in", "KESTRELON.LOG"), "w") as f:
            f.write(old_log)
    done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", folder,
                           program], env={"REQUEST_METHOD": "GET", "QUERY_STRING": "x=1"},
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    if done.returncode == 99:
        return None
    log = os.path.join(folder + ".out", "KESTRELON.LOG")
    kept = open(log, encoding="latin-1", newline="").read() if os.path.exists(log) else None
    return done.stdout.decode("latin-1"), done.stderr.decode("latin-1"), kept


def cut_line_ended(old_log, kept, build):
    """Whether the log holds what the full disk let in: nothing new without an
    old log; beside one, the first ROOM - 1 bytes of the request's first log line
    (of its time stamp, a month's name, in the earlier build) and a line end."""
    if old_log is None:
        return kept == ""
    cut = kept[len(old_log):] if kept and kept.startswith(old_log) else ""
    first = "No pr" if build == "current" else r"[A-Z][a-z]+( \d?)?"
    return len(cut) == ROOM and cut.endswith("\n") and re.fullmatch(first, cut[:-1]) is not None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    build = "earlier" if os.path.basename(program).endswith("3") else "current"
    if os.geteuid() != 0:
        print("SKIP: needs the superuser")
        return SKIPPED
    page = HEADER + error_section("\n\nNo program specified.", build=build) + ("" if build == "current" else FOOTER)
    lines = NO_PROGRAM_LINES[build]
    work = tempfile.mkdtemp(prefix="klogfull-")
    try:
        folder = os.path.join(work, "full")
        os.mkdir(folder)
        failures = []
        for old_log in (None, OLD_LOG):
            ran = run_on_full_disk(program, folder, old_log)
            if ran is None:
                print("SKIP: no tmpfs can be mounted here")
                return SKIPPED
            out, err, kept = ran
            what = "with an old log" if old_log else "without a log"
            if out != page:
                failures.append("%s: the page is %r" % (what, out[-300:]))
            if strip_stamps(err) != lines:
                failures.append("%s: standard error is %r, expected %r" % (what, err, lines))
            if not cut_line_ended(old_log, kept, build):
                failures.append("%s: the log holds %r" % (what, None if kept is None else kept[-40:]))
        for failure in failures:
            print("FAIL %s [%s]" % (failure, build))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
