#!/usr/bin/env python3
"""A StartSocket whose name server never answers ends within net.timeout, with the
connect-failure report, and the request goes on.

The program runs in a mount namespace of its own in which /etc/resolv.conf names a
loopback address where a UDP socket takes every query and answers none. Where a
mount namespace cannot be made (no privileges), the test is skipped (status 77).

  tests/cgi/name_server.py --program build/kestrelon
"""

import argparse
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cgicase import FOOTER, HEADER, error_section  # noqa: E402

SKIPPED = 77
TIMEOUT = 2          # net.timeout of the case, in seconds
SLACK = 20           # seconds allowed beyond it: the program's start and end on a loaded machine
RESOLVER_WAIT = 60   # what the resolver itself would wait for the one answer
HOST = "unanswered.example"


def silent_name_server():
    """A UDP socket on port 53 of a loopback address nothing else uses."""
    for _ in range(50):
        address = "127.53.%d.%d" % (random.randint(0, 255), random.randint(1, 254))
        server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            server.bind((address, 53))
            return server, address
        except OSError:
            server.close()
    raise RuntimeError("no loopback address with a free port 53")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if subprocess.run(["unshare", "--mount", "true"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        print("SKIP name_server: no mount namespace can be made here")
        return SKIPPED
    server, address = silent_name_server()
    work = tempfile.mkdtemp(prefix="knames-")
    try:
        resolv = os.path.join(work, "resolv.conf")
        with open(resolv, "w") as f:
            f.write("nameserver %s\noptions timeout:%d attempts:1\n" % (address, RESOLVER_WAIT))
        with open(os.path.join(work, "kestrelon.conf"), "w") as f:
            f.write("net.timeout = %d\n" % TIMEOUT)
        with open(os.path.join(work, "r.clp"), "w") as f:
            f.write('(defrule r => (StartSocket "%s" 80) (SendSocket "a") (printout wclips "done" crlf))\n' % HOST)
        env = {"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=r.clp",
               "KESTRELON_CONF": os.path.join(work, "kestrelon.conf")}
        command = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount --bind "$1" /etc/resolv.conf && exec "$2"', "sh", resolv, program]
        started = time.monotonic()
        done = subprocess.run(command, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=RESOLVER_WAIT * 2)
        took = time.monotonic() - started
        failed = "Error connecting socket to %s at port 80" % HOST
        expected = HEADER + error_section(failed) + error_section("Socket not connected.") + "done\n" + FOOTER
        failures = []
        if took > TIMEOUT + SLACK:
            failures.append("took %.1f s, net.timeout is %d s" % (took, TIMEOUT))
        if done.returncode != 0:
            failures.append("exit status %d, expected 0" % done.returncode)
        if done.stdout.decode("latin-1") != expected:
            failures.append("standard output:\n  got      %r\n  expected %r" % (done.stdout, expected))
        for failure in failures:
            print("FAIL " + failure)
        if failures and done.stderr:
            print("standard error: %r" % done.stderr)
        if not failures:
            print("name_server: the look-up gave up after %.1f s" % took)
        return 1 if failures else 0
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
