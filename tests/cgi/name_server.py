#!/usr/bin/env python3
"""Name look-ups whose name server never answers end within their settings, though the
resolver itself would wait 25 s: a StartSocket within net.timeout, as a failed look-up
("Could not get IP address!" and status 4); a web page fetch (the earlier build's
fetcher too) within net.total_timeout, with its usual report; a mail send within
net.connect_timeout, as a name that does not resolve.

The program runs in a mount namespace of its own in which /etc/resolv.conf names a
loopback address where a UDP socket and a TCP port 53 take every query and answer none.
Where a mount namespace cannot be made (no privileges), the test is skipped (status 77).

  tests/cgi/name_server.py --program build/kestrelon
  tests/cgi/name_server.py --program build/kestrelon3 --earlier-fetch build/tests/unit_tests_earlier
"""

import argparse
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cgicase import FOOTER, HEADER, error_section, strip_stamps  # noqa: E402

SKIPPED = 77
CONNECT_TIMEOUT = 2  # net.connect_timeout, net.timeout and net.total_timeout of every case
TIMEOUT = 2
TOTAL_TIMEOUT = 4
SLACK = 1            # seconds allowed beyond a case's bound: the program's start and end
RESOLVER_WAIT = 25   # what the resolver itself would wait for the one answer
HOST = "stall.example.test"
CONF = ("net.connect_timeout = %d\nnet.timeout = %d\nnet.total_timeout = %d\n"
        "mail.smtp_url = smtp://mail.%s\nmail.from = site@example.org\n"
        % (CONNECT_TIMEOUT, TIMEOUT, TOTAL_TIMEOUT, HOST))
# libcurl's text for a look-up past the connect time-out; the milliseconds it counts
# may run a little over the setting.
RESOLVING = "Resolving timed out after {ms} milliseconds"
FETCH_FACT = "(Error Internet http://%s/ %s)" % (HOST, RESOLVING)

# name, builds, rule actions, exit status, page, log (with {ms} for any count of
# milliseconds), the seconds the request may take
CASES = [
    ("StartSocket: a failed look-up, status 4", ("current",),
     '(StartSocket "%s" 80) (SendSocket "a") (printout wclips "done" crlf)' % HOST,
     4, HEADER + error_section("Could not get IP address!"),
     "err_msg called with Could not get IP address!\nCould not get IP address!\n", TIMEOUT),
    ("GetWebPage: Error Internet, 2", ("current",),
     '(printout wclips "result " (GetWebPage "http://%s/" "PARSE") crlf))\n'
     '(defrule fact (Error Internet $?words) => (printout wclips (implode$ ?words) crlf)' % HOST,
     0, HEADER + "result 2\nhttp://%s/ %s\n" % (HOST, RESOLVING) + FOOTER,
     "b\nc\nd\n%s\n" % FETCH_FACT, TOTAL_TIMEOUT),
    ("SendMail: 0, the server could not be reached", ("current", "earlier"),
     '(printout wclips "[" (SendMail "ann@example.org" "b" "Ann" "s") "]")',
     0, HEADER + "[0]" + FOOTER,
     "SendMail: the message was not sent: the mail server could not be reached or broke off the connection\n",
     CONNECT_TIMEOUT),
]


def silent_name_server():
    """A UDP socket and a TCP listener on port 53 of a loopback address nothing else
    uses; neither ever answers (the listener takes no connection off its queue)."""
    for _ in range(50):
        address = "127.53.%d.%d" % (random.randint(0, 255), random.randint(1, 254))
        udp, tcp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM), socket.socket()
        try:
            udp.bind((address, 53))
            tcp.bind((address, 53))
            tcp.listen(16)
            return (udp, tcp), address
        except OSError:
            udp.close()
            tcp.close()
    raise RuntimeError("no loopback address with a free port 53")


def matches(template, text):
    pattern = re.escape(template).replace(re.escape("{ms}"), r"\d+")
    return re.fullmatch(pattern, text) is not None


def in_namespace(resolv, command, target="/etc/resolv.conf"):
    """The command in a mount namespace of its own where the file resolv stands at target."""
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind "$1" "$2" && shift 2 && exec "$@"', "sh", resolv, target] + command


def timed_run(command, work, env):
    started = time.monotonic()
    done = subprocess.run(command, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=RESOLVER_WAIT + 20)
    return done, time.monotonic() - started


def run_case(case, program, resolv, scratch):
    name, _, actions, status, page, log, bound = case
    work = tempfile.mkdtemp(dir=scratch)
    with open(os.path.join(work, "kestrelon.conf"), "w") as f:
        f.write(CONF)
    with open(os.path.join(work, "r.clp"), "w") as f:
        f.write("(defrule r => %s)\n" % actions)
    env = {"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=r.clp",
           "KESTRELON_CONF": os.path.join(work, "kestrelon.conf")}
    done, took = timed_run(in_namespace(resolv, [program]), work, env)
    failures = []
    if took > bound + SLACK:
        failures.append("took %.1f s, more than %d s" % (took, bound + SLACK))
    if done.returncode != status:
        failures.append("exit status %d, expected %d" % (done.returncode, status))
    out = done.stdout.decode("latin-1")
    if not matches(page, out):
        failures.append("standard output:\n  got      %r\n  expected %r" % (out, page))
    path = os.path.join(work, "KESTRELON.LOG")
    got = ""
    if os.path.exists(path):
        with open(path, encoding="latin-1") as f:
            got = strip_stamps(f.read())
    if not matches(log, got):
        failures.append("log:\n  got      %r\n  expected %r" % (got, log))
    if failures and done.stderr:
        failures.append("standard error: %r" % done.stderr)
    return failures, took


def run_earlier_fetch(tests, resolv, scratch):
    """The earlier build's fetcher, which no request reaches, through its unit test."""
    conf = os.path.join(scratch, "kestrelon.conf")
    with open(conf, "w") as f:
        f.write(CONF)
    env = dict(os.environ, KESTRELON_CONF=conf, KESTRELON_TEST_UNANSWERED_HOST=HOST,
               KESTRELON_TEST_BOUND=str(TOTAL_TIMEOUT + SLACK))
    command = [tests, "--gtest_filter=EarlierFetch.ANameServerThatNeverAnswers"]
    done, took = timed_run(in_namespace(resolv, command), scratch, env)
    out = done.stdout.decode("latin-1")
    if done.returncode != 0 or "[  PASSED  ] 1 test" not in out or "SKIPPED" in out:
        return ["the unit test failed (status %d):\n%s%s" % (done.returncode, out, done.stderr.decode())], took
    return [], took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--earlier-fetch", help="the earlier build's unit tests, for its fetcher")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    build = "earlier" if os.path.basename(program).endswith("3") else "current"
    if subprocess.run(["unshare", "--mount", "true"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        print("SKIP name_server: no mount namespace can be made here")
        return SKIPPED
    sockets, address = silent_name_server()
    scratch = tempfile.mkdtemp(prefix="knames-")
    failed = 0
    try:
        resolv = os.path.join(scratch, "resolv.conf")
        with open(resolv, "w") as f:
            f.write("nameserver %s\noptions timeout:%d attempts:1\n" % (address, RESOLVER_WAIT))
        runs = [(case[0], lambda case=case: run_case(case, program, resolv, scratch))
                for case in CASES if build in case[1]]
        if args.earlier_fetch:
            runs.append(("the earlier build's fetcher",
                         lambda: run_earlier_fetch(os.path.abspath(args.earlier_fetch), resolv, scratch)))
        for name, run in runs:
            failures, took = run()
            print("%s %s (%.1f s)" % ("FAIL" if failures else "ok  ", name, took))
            for failure in failures:
                print("  " + failure)
            failed += bool(failures)
        return 1 if failed else 0
    finally:
        for s in sockets:
            s.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
