#!/usr/bin/env python3
"""A mail server's name of two addresses, the first of which never answers: the send goes
to the second, well within net.connect_timeout, as it does for a name whose IPv6 address
leads nowhere while its IPv4 address answers; when neither answers, the send ends within
net.connect_timeout, as a server that did not answer in time.

The program runs in a mount namespace of its own in which /etc/hosts gives the name
mail.two.test the addresses ::1 and 127.0.0.1, in that order; on ::1 the port's queue is
full, so a connection there is never answered. Where a mount namespace cannot be made or
the machine has no IPv6 loopback, the test is skipped (status 77).

  tests/cgi/mail_addresses.py --program build/kestrelon
"""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cgicase import FOOTER, HEADER, strip_stamps  # noqa: E402
from name_server import in_namespace, timed_run  # noqa: E402
from peers import SmtpPeer, Unanswered  # noqa: E402

SKIPPED = 77
NAME = "mail.two.test"
CONNECT_TIMEOUT = 4  # net.connect_timeout and net.timeout of every case
SLACK = 2            # seconds allowed beyond a case's bound: the program's start and end
NOT_SENT = "SendMail: the message was not sent: "


def unanswered_on_ipv6(port):
    """A listener on [::1]:port whose queue is full, so that no new connection is answered;
    None where the machine has no IPv6 loopback."""
    try:
        listener = socket.socket(socket.AF_INET6)
        listener.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
        listener.bind(("::1", port))
        listener.listen(0)
    except OSError:
        return None
    held = [listener]
    for _ in range(3):
        connection = socket.socket(socket.AF_INET6)
        connection.setblocking(False)
        try:
            connection.connect(("::1", port))
        except BlockingIOError:
            pass
        held.append(connection)
    return held


def run_case(program, hosts, scratch, port):
    work = tempfile.mkdtemp(dir=scratch)
    with open(os.path.join(work, "kestrelon.conf"), "w") as f:
        f.write("mail.smtp_url = smtp://%s:%d\nmail.from = site@example.org\n"
                "net.connect_timeout = %d\nnet.timeout = %d\n" % (NAME, port, CONNECT_TIMEOUT, CONNECT_TIMEOUT))
    with open(os.path.join(work, "r.clp"), "w") as f:
        f.write('(defrule r => (printout wclips "[" (SendMail "ann@example.org" "b" "Ann" "s") "]"))\n')
    env = {"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=r.clp",
           "KESTRELON_CONF": os.path.join(work, "kestrelon.conf")}
    done, took = timed_run(in_namespace(hosts, [program], "/etc/hosts"), work, env)
    path = os.path.join(work, "KESTRELON.LOG")
    log = ""
    if os.path.exists(path):
        with open(path, encoding="latin-1") as f:
            log = strip_stamps(f.read())
    return done, took, log


def check(name, done, took, log, page, want_log, bound):
    failures = []
    if took > bound:
        failures.append("took %.1f s, more than %.1f s" % (took, bound))
    if done.returncode != 0:
        failures.append("exit status %d" % done.returncode)
    out = done.stdout.decode("latin-1")
    if out != page:
        failures.append("standard output:\n  got      %r\n  expected %r" % (out, page))
    if log != want_log:
        failures.append("log:\n  got      %r\n  expected %r" % (log, want_log))
    print("%s %s (%.1f s)" % ("FAIL" if failures else "ok  ", name, took))
    for failure in failures:
        print("  " + failure)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if subprocess.run(["unshare", "--mount", "true"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        print("SKIP mail_addresses: no mount namespace can be made here")
        return SKIPPED
    scratch = tempfile.mkdtemp(prefix="kaddresses-")
    held = []
    try:
        hosts = os.path.join(scratch, "hosts")
        with open(hosts, "w") as f:
            f.write("::1 %s\n127.0.0.1 %s\n" % (NAME, NAME))
        order = subprocess.run(in_namespace(hosts, ["getent", "ahosts", NAME], "/etc/hosts"),
                               stdout=subprocess.PIPE, text=True).stdout.split()
        if order[:1] != ["::1"] or "127.0.0.1" not in order:
            print("SKIP mail_addresses: the name's addresses do not come as ::1, then 127.0.0.1: %r" % order)
            return SKIPPED
        peer, silent = SmtpPeer(), Unanswered()
        # name, the server on 127.0.0.1 (on ::1 the same port never answers), page,
        # log, the seconds the request may take
        cases = [("the first address never answers: the mail goes to the second", peer,
                  HEADER + "[1]" + FOOTER, "", CONNECT_TIMEOUT - 1),
                 ("neither address answers: 0 within net.connect_timeout", silent,
                  HEADER + "[0]" + FOOTER, NOT_SENT + "the mail server did not answer in time\n",
                  CONNECT_TIMEOUT + SLACK)]
        failures = []
        for name, server, page, want_log, bound in cases:
            nowhere = unanswered_on_ipv6(server.port)
            if nowhere is None:
                print("SKIP mail_addresses: no IPv6 loopback here")
                return SKIPPED
            held += nowhere
            done, took, log = run_case(program, hosts, scratch, server.port)
            failures += check(name, done, took, log, page, want_log, bound)
        if not any("RCPT TO:<ann@example.org>" in session["commands"] for session in peer.sessions):
            failures.append("the server on 127.0.0.1 took no mail: %r" % peer.sessions)
            print("  " + failures[-1])
        return 1 if failures else 0
    finally:
        for s in held:
            s.close()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
