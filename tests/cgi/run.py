#!/usr/bin/env python3
"""Runs one case table against one program, as a web server would start it.

Each case gets a fresh working directory with its fixture files, an environment
holding only what the case gives, and its standard input; the exit status, the
exact bytes of standard output, the log file and other files are then checked.
"""

import argparse
import ctypes
import glob
import hashlib
import importlib
import os
import pwd
import re
import resource
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "tables"))

import cgicase  # noqa: E402
from cgicase import for_build, strip_stamps  # noqa: E402


PR_CAPBSET_DROP = 24


def build_of(program):
    return "earlier" if os.path.basename(program).endswith("3") else "current"


def text(data):
    return data.decode("latin-1") if isinstance(data, bytes) else data


def differs(what, got, expected):
    """A short report of where two texts first differ."""
    at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
    start = max(0, at - 200)
    return ("%s differs at byte %d (lengths %d, %d):\n  got      %r\n  expected %r"
            % (what, at, len(got), len(expected), got[start:at + 200], expected[start:at + 200]))


def drop_capabilities():
    """Empties the capability bounding set: the program that is started next holds
    none, also when it runs as root (a process without CAP_SETPCAP drops nothing,
    and needed none dropped)."""
    libc = ctypes.CDLL(None, use_errno=True)
    for capability in range(64):
        libc.prctl(PR_CAPBSET_DROP, capability, 0, 0, 0)


def run_case(case, program, build, keep):
    failures = []
    work = tempfile.mkdtemp(prefix="kcgi-")
    try:
        if case.user:
            os.chmod(work, 0o777)
        for name, content in case.files_in.items():
            path = os.path.join(work, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if callable(content):  # a fixture that is no plain file: a FIFO, a link
                content(path)
                continue
            mode = "wb" if isinstance(content, bytes) else "w"
            with open(path, mode, **({} if mode == "wb" else {"encoding": "latin-1", "newline": ""})) as f:
                f.write(content)
        env = {k: v.replace("{work}", work) if isinstance(v, str) else v for k, v in case.env.items()}
        def limited():
            for name, limit in case.limits.items():
                resource.setrlimit(getattr(resource, name), (limit, limit))
            if not case.capabilities:
                drop_capabilities()
            if case.user:
                account = pwd.getpwnam(case.user)
                os.setgroups([])
                os.setgid(account.pw_gid)
                os.setuid(account.pw_uid)
        try:
            done = subprocess.run([program], cwd=work, env=env, input=case.stdin,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                                  preexec_fn=limited if case.limits or not case.capabilities or case.user else None)
        except subprocess.TimeoutExpired:
            return ["timed out"]
        out = text(done.stdout)
        status = for_build(case.status, build)
        if status is not None and done.returncode != (status & 0xFF):
            failures.append("exit status %d, expected %d" % (done.returncode, status & 0xFF))
        expected = for_build(case.stdout, build)
        if expected is not None:
            expected = expected.replace("{work}", work)
            if out != expected:
                failures.append(differs("standard output", out, expected))
        pattern = for_build(case.stdout_re, build)
        if pattern is not None and not re.search(pattern, out, re.S):
            failures.append("standard output does not match %r:\n  got %r" % (pattern, out[:600]))
        expected_log = for_build(case.log, build)
        if expected_log is not None:
            expected_log = expected_log.replace("{work}", work)
            path = os.path.join(work, case.log_name)
            got = ""
            if os.path.exists(path):
                with open(path, encoding="latin-1", newline="") as f:
                    got = strip_stamps(f.read())
            if got != expected_log:
                failures.append(differs("log " + case.log_name, got, expected_log))
        for name, want in case.files.items():
            want = for_build(want, build)
            path = os.path.join(work, name)
            if want is None:
                if os.path.exists(path):
                    failures.append("file %s exists" % name)
                continue
            if callable(want):
                message = want(path)
                if message:
                    failures.append("file %s: %s" % (name, message))
                continue
            if not os.path.exists(path):
                failures.append("file %s is missing" % name)
                continue
            with open(path, encoding="latin-1", newline="") as f:
                got = f.read()
            if got != want:
                failures.append(differs("file " + name, got, want))
        expected_stderr = for_build(case.stderr, build)
        if expected_stderr is not None and strip_stamps(text(done.stderr)) != expected_stderr:
            failures.append(differs("standard error", text(done.stderr), expected_stderr))
        if case.after is not None:
            message = case.after()
            if message:
                failures.append(message)
        if failures and done.stderr:
            failures.append("standard error:\n" + text(done.stderr))
        return failures
    finally:
        if keep and failures:
            print("  kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def shown(value):
    """A value of a row as text that is the same on every run: callables by name,
    long byte fixtures (database files) by length and digest."""
    if callable(value):
        return "<%s.%s>" % (getattr(value, "__module__", "?"), getattr(value, "__qualname__", type(value).__name__))
    if isinstance(value, bytes) and len(value) > 256:
        return "<%d bytes sha256 %s>" % (len(value), hashlib.sha256(value).hexdigest())
    if isinstance(value, dict):
        return "{" + ", ".join("%r: %s" % (k, shown(value[k])) for k in sorted(value, key=str)) + "}"
    if isinstance(value, (list, tuple)):
        return "[" + ", ".join(shown(v) for v in value) + "]"
    return repr(value)


def dump(tables):
    """Prints every row of the tables, input and expected output, one field a line.

    What differs between two imports of a table, the ports its test servers
    picked, is written as PORT (a port beyond the range as PORT+65536)."""
    picked = set()
    getsockname = socket.socket.getsockname

    def recording(sock):
        address = getsockname(sock)
        if isinstance(address, tuple):
            picked.add(address[1])
        return address
    socket.socket.getsockname = recording
    for name in tables:
        table = importlib.import_module(name)

        def unpicked(text):
            for port in picked:
                text = re.sub(r"\b%d\b" % (port + 65536), "PORT+65536", text)
                text = re.sub(r"\b%d\b" % port, "PORT", text)
            return text
        for number, case in enumerate(table.CASES):
            print(unpicked("== %s #%d %r" % (name, number, case.name)))
            for field in ("builds", "env", "stdin", "files_in", "status", "stdout", "stdout_re",
                          "log", "log_name", "files", "stderr", "after", "limits", "capabilities", "user"):
                print("  %s: %s" % (field, unpicked(shown(getattr(case, field)))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--table")
    parser.add_argument("--case", default="")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--dump", action="store_true",
                        help="print the rows of the table (of every table without --table) and run nothing")
    args = parser.parse_args()
    if args.dump:
        here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tables")
        dump([args.table] if args.table else
             sorted(os.path.basename(p)[:-3] for p in glob.glob(os.path.join(here, "*.py"))))
        return 0
    if not args.program or not args.table:
        parser.error("--program and --table are needed to run cases")
    program = os.path.abspath(args.program)
    build = build_of(program)
    cgicase.PROGRAM = program
    table = importlib.import_module(args.table)
    ran = failed = 0
    for case in table.CASES:
        if args.case not in case.name or case.builds not in ("both", build):
            continue
        ran += 1
        failures = run_case(case, program, build, args.keep)
        if failures:
            failed += 1
            print("FAIL %s [%s]" % (case.name, build))
            for f in failures:
                print("  " + f)
    print("%s: %d cases, %d failed (%s)" % (args.table, ran, failed, build))
    if ran == 0:
        print("no cases ran")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
