#!/usr/bin/python3
"""Mail sent by rules, run as a web server would start the program.

An SMTP server on 127.0.0.1 (scripts/mailserver, over Debian's python3-aiosmtpd)
delivers into a Maildir of its own; each case runs one request with a settings
file that points the program at it, checks the page and the log as the CGI case
tables do, and then reads what arrived with Python's email parser.
"""

import argparse
import base64
import email
import email.policy
import importlib.machinery
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "cgi"))

from cgicase import FOOTER, GET, HEADER, Case, both, error_section, for_build  # noqa: E402
from dbfixture import sqlite_file  # noqa: E402
from peers import SmtpPeer, Unanswered  # noqa: E402
from run import build_of, run_case  # noqa: E402

mailserver = importlib.machinery.SourceFileLoader(
    "mailserver", os.path.join(HERE, "..", "..", "scripts", "mailserver")).load_module()

REFUSED = "nobody@example.org"
DROPPING = "drop@example.org"
ACCOUNT = "site@example.org"
SECRET = "s3cr#t pass"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class MailCase(Case):
    """A case whose rule r runs the actions; mail(messages) checks what arrived.

    The page is "[" result "]" per printed call; conf names the settings file's
    lines, with {port} for the server's port, {peer} for the scripted server's (see
    SmtpPeer), {late} for one that greets after LATE_GREETING seconds, {tls_late} for one
    that does so over TLS (smtps) with the certificate of the file {ca}, {mute} for one
    that never greets and {unanswered} for a port whose connections are never answered; peer(sessions) checks what the scripted servers saw, and within
    is the most seconds the request may take.
    """

    def __init__(self, name, actions, printed, mail=None, conf=None, log="", status=0, stdout=None,
                 env=None, builds="both", query="prog_name=r.clp", files_in=None, stdout_re=None,
                 peer=None, within=None):
        rules = ("(defrule r => %s)\n" % actions).encode("utf-8")
        request = GET(query, KESTRELON_CONF="{work}/kestrelon.conf", **(env or {}))
        if stdout is None and stdout_re is None:
            stdout = HEADER + printed + FOOTER
        super().__init__(name, request, files_in or {"r.clp": rules}, status=status, stdout=stdout, log=log,
                         builds=builds, stdout_re=stdout_re)
        self.conf = conf if conf is not None else STANDARD_CONF
        self.mail = mail
        self.peer = peer
        self.within = within


STANDARD_CONF = "# the test's own server\nmail.smtp_url = smtp://127.0.0.1:{port}\nmail.from = %s\n" % ACCOUNT
PEER_CONF = "mail.smtp_url = smtp://127.0.0.1:{peer}\nmail.from = %s\n" % ACCOUNT


def send(*arguments):
    """A printed SendMail call."""
    quoted = " ".join('"%s"' % a.replace("\\", "\\\\").replace('"', '\\"') for a in arguments)
    return '(printout wclips "[" (SendMail %s) "]")' % quoted


def one_message(check):
    def examine(messages):
        if len(messages) != 1:
            return "%d messages arrived, expected 1" % len(messages)
        return check(messages[0])
    return examine


def none_arrived(messages):
    return "%d messages arrived, expected none" % len(messages) if messages else None


def expect(message, **headers):
    """Each header's decoded value; "body" is the decoded text, None for an absent header."""
    for name, want in headers.items():
        if name == "body":
            got = message.get_content().replace("\r\n", "\n")
        elif name == "delivered":
            got = message.get_all("Delivered-To")
        else:
            got = message[name.replace("_", "-")]
            got = None if got is None else str(got)
        if got != want:
            return "%s is %r, expected %r" % (name, got, want)
    return None


def plain(message):
    return (expect(message, From=ACCOUNT, To="Ann Smith <ann@example.org>", Subject="Greetings",
                   body="Hello Ann,\nthis is a test.\n", delivered=["ann@example.org"])
            or expect(message, Return_Path="<%s>" % ACCOUNT, MIME_Version="1.0", Cc=None, Bcc=None)
            or (None if message["Message-ID"] and message["Date"] else "no Message-ID or Date"))


def injected(message):
    # Every header line the message has, in order: none came from the texts.
    names = [k.lower() for k in message.keys()]
    want = ["return-path", "delivered-to", "date", "from", "to", "subject", "message-id", "mime-version",
            "content-type", "content-transfer-encoding"]
    if names != want:
        return "header lines %r" % names
    return expect(message, Subject="Hi  Bcc: evil@example.org", To='"Ann  Bcc: evil@example.org" <ann@example.org>',
                  delivered=["ann@example.org"])


def short_lines(longest):
    """Every line of the message as it arrived is at most longest octets, line end apart."""
    def check(message):
        lines = message.raw.split(b"\n")
        over = [len(line.rstrip(b"\r")) for line in lines if len(line.rstrip(b"\r")) > longest]
        return "lines of %r octets" % over if over else None
    return check


def raw_to(message):
    """The To header as it arrived, unfolded, its encoded words decoded as RFC 2047 says
    (the blanks between two adjacent words go), which Python's parser does not do for
    address headers."""
    head = message.raw.split(b"\r\n\r\n", 1)[0].decode("ascii")
    value = re.search(r"^To: (.*?)\r\n(?! )", head + "\r\n", re.S | re.M).group(1).replace("\r\n", "")
    value = re.sub(r"\?=\s+=\?", "?==?", value)
    return re.sub(r"=\?([^?]+)\?B\?([^?]*)\?=", lambda m: base64.b64decode(m.group(2)).decode(m.group(1)), value)


def all_of(*checks):
    def check(message):
        for one in checks:
            problem = one(message)
            if problem:
                return problem
        return None
    return check


def sessions_saw(rcpts, data_sent):
    """The scripted server's sessions: one, with these RCPT commands, and the message text
    sent after DATA or not."""
    def check(sessions):
        if len(sessions) != 1:
            return "%d SMTP sessions, expected 1" % len(sessions)
        got = [c for c in sessions[0]["commands"] if c.upper().startswith("RCPT")]
        if got != rcpts:
            return "RCPT commands %r, expected %r" % (got, rcpts)
        if bool(sessions[0]["data"]) != data_sent:
            return "message text %r" % sessions[0]["data"][:80]
        return None
    return check


def nothing_connected(sessions):
    return "%d SMTP sessions, expected none" % len(sessions) if sessions else None


NOT_SENT = "SendMail: the message was not sent: "
LONG_NAME = " ".join(["Annabel"] * 150)
UNBROKEN_NAME = "x" * 1200
# Short waits for the silent server: each reply within a second, or the whole send
# within two. The request must end within SHORT_WAIT seconds: far below the
# defaults (30 and 120 s), so the setting took effect, with room for a slow start
# of the sanitizer build on a busy machine.
QUICK_REPLIES = PEER_CONF + "net.timeout = 1\n"
QUICK_SEND = PEER_CONF + "net.total_timeout = 2\n"
LATE = "the mail server did not answer in time\n"
SHORT_WAIT = 8
# A greeting is a reply like the others: it may take up to net.timeout, whatever
# net.connect_timeout says; one that never comes ends the send at net.timeout.
LATE_GREETING = 3
GREETING_CONF = "net.connect_timeout = 2\nnet.timeout = 4\nmail.from = %s\n" % ACCOUNT
GREETING_WAIT = 4 + 4


def refusal(message, printed="[", after="0]"):
    """The page and log of a call that err_msg reports, printed inside "[" and "]"."""
    shown = message.replace("<", "&lt;").replace(">", "&gt;")
    return dict(stdout=both(lambda b: HEADER + printed + error_section(shown, build=b) + after + FOOTER),
                log="err_msg called with %s\n%s\n" % (message, message))


UNCONFIGURED = "EMail-handling cannot be initialized\n"

CASES = [
    MailCase("a message arrives with its headers, body and recipient",
             send("ann@example.org", "Hello Ann,\nthis is a test.", "Ann Smith", "Greetings"), "[1]",
             mail=one_message(plain)),
    MailCase("three arguments: no subject, the default logon",
             send("bob@example.org", "No subject here.", "Bob"), "[1]",
             mail=one_message(lambda m: expect(m, Subject=None, To="Bob <bob@example.org>",
                                               body="No subject here.\n"))),
    MailCase("five arguments: the fifth is ignored and the default logon used",
             send("bob@example.org", "b", "Bob", "five", "someone"), "[1]",
             mail=one_message(lambda m: expect(m, Subject="five"))),
    MailCase("six arguments with an empty profile use the default logon",
             send("bob@example.org", "b", "Bob", "six", "", "anything"), "[1]",
             mail=one_message(lambda m: expect(m, Subject="six"))),
    MailCase("a body line holding a single dot stays in the body",
             send("ann@example.org", "first\n.\n..\nlast", "Ann", "dots"), "[1]",
             mail=one_message(lambda m: expect(m, body="first\n.\n..\nlast\n"))),
    MailCase("a subject of 300 characters arrives as its first 255",
             send("ann@example.org", "b", "Ann", "S" * 150 + "T" * 150), "[1]",
             mail=one_message(lambda m: expect(m, Subject="S" * 150 + "T" * 105))),
    MailCase("non-ASCII text in the body, the name and the subject",
             send("ann@example.org", "Grüße aus Köln – €5\nzweite Zeile", "Jürgen Groß", "Über das Wetter"),
             "[1]",
             mail=one_message(lambda m: expect(m, Subject="Über das Wetter", To="Jürgen Groß <ann@example.org>",
                                               body="Grüße aus Köln – €5\nzweite Zeile\n"))),
    MailCase("a long non-ASCII subject is cut between characters",
             send("ann@example.org", "b", "Ann", "é" * 200), "[1]",
             mail=one_message(lambda m: expect(m, Subject="é" * 127))),
    MailCase("a long line and an equals sign in the body",
             send("ann@example.org", "x=1 " + "y" * 1200, "Ann", "long"), "[1]",
             mail=one_message(lambda m: expect(m, body="x=1 " + "y" * 1200 + "\n"))),
    MailCase("CR and LF in the subject and the name add no header line",
             send("ann@example.org", "b", "Ann\r\nBcc: evil@example.org", "Hi\r\nBcc: evil@example.org"), "[1]",
             mail=one_message(injected)),
    MailCase("an address holding a line end is refused before sending",
             send("ann@example.org\r\nRCPT TO:<evil@example.org>", "b", "Ann", "s"), "[0]",
             mail=none_arrived, log=NOT_SENT + "the recipient address is not a valid address\n"),
    MailCase("an address already prefixed is prefixed again, and refused",
             send("SMTP:ann@example.org", "b", "Ann", "s"), "[0]",
             mail=none_arrived, log=NOT_SENT + "the recipient address is not a valid address\n"),
    MailCase("an empty address sends nothing, also when the name is an address",
             send("", "b", "victim@example.org", "s"), "[0]", conf=PEER_CONF, peer=nothing_connected,
             mail=none_arrived, log=NOT_SENT + "the recipient address is not a valid address\n"),
    MailCase("an empty address sends nothing, also when the name holds one in angle brackets",
             send("", "b", "Bob <victim@example.org>", "s"), "[0]", conf=PEER_CONF, peer=nothing_connected,
             mail=none_arrived, log=NOT_SENT + "the recipient address is not a valid address\n"),
    MailCase("a long plain name is folded at its blanks: lines of 78 octets at most",
             send("ann@example.org", "b", LONG_NAME, "long name"), "[1]",
             mail=one_message(all_of(lambda m: expect(m, To=LONG_NAME + " <ann@example.org>"), short_lines(78)))),
    MailCase("a long name without blanks is encoded: lines of 78 octets at most",
             send("ann@example.org", "b", UNBROKEN_NAME, "unbroken"), "[1]",
             mail=one_message(all_of(lambda m: None if raw_to(m) == UNBROKEN_NAME + " <ann@example.org>"
                                     else "To is %r" % raw_to(m), short_lines(78)))),
    MailCase("a long subject with blanks is folded, and reads back the same",
             send("ann@example.org", "b", "Ann", "word " * 50 + "end"), "[1]",
             mail=one_message(all_of(lambda m: expect(m, Subject="word " * 50 + "end"), short_lines(78)))),
    *[MailCase("the server refuses the message after its text (%s): 0 and the refusal in the log" % code,
               send("%s@example.org" % who, "b", "Ann", "s"), "[0]", conf=PEER_CONF,
               peer=sessions_saw(["RCPT TO:<%s@example.org>" % who], True),
               log=NOT_SENT + "the mail server refused the message\n")
      for code, who in (("554", "refuse-554"), ("452", "full-452"))],
    *[MailCase("a server silent %s: 0 within %s" % (when, bound),
               send("%s@example.org" % who, "b", "Ann", "s"), "[0]", conf=conf, within=SHORT_WAIT,
               peer=sessions_saw(["RCPT TO:<%s@example.org>" % who], who == "silent-end"), log=NOT_SENT + LATE)
      for when, who in (("after RCPT", "silent-rcpt"), ("after the final dot", "silent-end"))
      for bound, conf in (("net.timeout", QUICK_REPLIES), ("net.total_timeout", QUICK_SEND))],
    MailCase("a server that greets after 3 s, net.connect_timeout = 2, net.timeout = 4: the mail is taken",
             send("ann@example.org", "b", "Ann", "s"), "[1]",
             conf="mail.smtp_url = smtp://127.0.0.1:{late}\n" + GREETING_CONF,
             peer=sessions_saw(["RCPT TO:<ann@example.org>"], True)),
    MailCase("a server that never greets: 0 within net.timeout",
             send("ann@example.org", "b", "Ann", "s"), "[0]", within=GREETING_WAIT,
             conf="mail.smtp_url = smtp://127.0.0.1:{mute}\n" + GREETING_CONF,
             peer=sessions_saw([], False), log=NOT_SENT + LATE),
    # smtps on this machine: TLS all the same, its handshake a wait for the server as well.
    MailCase("over TLS, a server that greets after 3 s and answers the text after 3 s more: the mail is taken",
             send("slow-end@example.org", "b", "Ann", "s"), "[1]",
             conf="mail.smtp_url = smtps://127.0.0.1:{tls_late}\nmail.ca_file = {ca}\n" + GREETING_CONF,
             peer=sessions_saw(["RCPT TO:<slow-end@example.org>"], True)),
    MailCase("a server silent in the TLS handshake: 0 within net.timeout",
             send("ann@example.org", "b", "Ann", "s"), "[0]", within=GREETING_WAIT,
             conf="mail.smtp_url = smtps://127.0.0.1:{mute}\n" + GREETING_CONF,
             peer=sessions_saw([], False), log=NOT_SENT + LATE),
    MailCase("a connection never answered: 0 within net.connect_timeout, though net.timeout is longer",
             send("ann@example.org", "b", "Ann", "s"), "[0]", within=1 + 4,
             conf="mail.smtp_url = smtp://127.0.0.1:{unanswered}\nnet.connect_timeout = 1\nnet.timeout = 6\n"
                  "mail.from = %s\n" % ACCOUNT, log=NOT_SENT + LATE),
    MailCase("a recipient the server refuses: 0 and the reason in the log",
             send(REFUSED, "b", "No One", "s"), "[0]",
             mail=none_arrived, log=NOT_SENT + "the mail server refused the recipient\n"),
    MailCase("a server that drops the connection: 0 and the reason in the log",
             send(DROPPING, "b", "Drop", "s"), "[0]",
             mail=none_arrived,
             log=NOT_SENT + "the mail server could not be reached or broke off the connection\n"),
    MailCase("no server listening: 0 and the reason in the log",
             send("ann@example.org", "b", "Ann", "s"), "[0]",
             conf="mail.smtp_url = smtp://127.0.0.1:{closed}\nmail.from = %s\n" % ACCOUNT,
             mail=none_arrived,
             log=NOT_SENT + "the mail server could not be reached or broke off the connection\n"),
    MailCase("a profile and a wrong password: no logon, nothing sent, no secret in the log",
             send("ann@example.org", "b", "Ann", "s", ACCOUNT, "wrong"), "[0]",
             conf=STANDARD_CONF + "mail.user = %s\nmail.password = %s\n" % (ACCOUNT, SECRET),
             mail=none_arrived,
             log="Logon unsuccessful for one of many general reasons\n" + NOT_SENT + "the logon failed\n"),
    MailCase("a profile that is not the site's account: no logon",
             send("ann@example.org", "b", "Ann", "s", "other", SECRET), "[0]",
             conf=STANDARD_CONF + "mail.user = %s\nmail.password = %s\n" % (ACCOUNT, SECRET),
             mail=none_arrived,
             log="Logon unsuccessful for one of many general reasons\n" + NOT_SENT + "the logon failed\n"),
    MailCase("the settings file's account and password log on",
             send("ann@example.org", "b", "Ann", "with logon", ACCOUNT, SECRET), "[1]",
             conf=STANDARD_CONF + "mail.user = %s\nmail.password = %s\n" % (ACCOUNT, SECRET),
             mail=one_message(lambda m: expect(m, Subject="with logon"))),
    MailCase("two messages of one rule each arrive",
             send("ann@example.org", "one", "Ann", "1") + send("bob@example.org", "two", "Bob", "2"), "[1][1]",
             mail=lambda ms: None if sorted(str(m["Subject"]) for m in ms) == ["1", "2"] else "got %d" % len(ms)),
    MailCase("NOMAPI set: mail is loaded all the same",
             send("ann@example.org", "b", "Ann", "nomapi"), "[1]", env={"NOMAPI": "1"},
             mail=one_message(lambda m: expect(m, Subject="nomapi"))),
    MailCase("too few arguments: the usage text and 0",
             '(printout wclips "[" (SendMail "ann@example.org" "b") "]")', None, mail=none_arrived,
             **refusal("<bold>(SendMail email-address email-text name subject) must have at least 3 arguments"
                       "</bold>\n")),
    MailCase("an argument that is no text: the engine's message and 0",
             '(printout wclips "[" (SendMail "ann@example.org" "b" 12) "]")', None, mail=none_arrived,
             stdout=HEADER + "[[ARGACCES6] Function RtnLexeme received a request from function SendMail for "
             "argument #3 which is not of type symbol, string, or instance name\n"
             "[PRCCODE4] Execution halted during the actions of defrule r.\n" + FOOTER),
    MailCase("ReceiveMail with none or one argument gives 1",
             '(printout wclips "[" (ReceiveMail) "][" (ReceiveMail TRUE) "]")', None,
             stdout={"current": HEADER + "[1][1]" + FOOTER,
                     "earlier": HEADER + "[logged on<p>1][logged on<p>1]" + FOOTER}),
    MailCase("a cookie after ReceiveMail stands on a header line of its own",
             '(ReceiveMail) (MakeCookie "a" "1") (MakeCookie "b" "2")', None,
             stdout={"current": HEADER + "Set-Cookie: a=1; \nSet-Cookie: b=2; " + FOOTER,
                     "earlier": HEADER + "logged on<p>\nSet-Cookie: a=1; \nSet-Cookie: b=2; " + FOOTER}),
    MailCase("ReceiveMail with two arguments: the usage text and 0",
             '(printout wclips "[" (ReceiveMail 1 2) "]")', None,
             **refusal("<bold>ReceiveMail takes only one argument, TRUE if to leave email on the server</bold>\n")),
]

def unconfigured(message):
    shown = refusal(message)
    shown["log"] = UNCONFIGURED + shown["log"]
    return shown


with open(os.path.join(HERE, "..", "..", "examples", "contact.clp"), encoding="utf-8") as f:
    CONTACT = f.read()

CASES.append(MailCase(
    "the contact form's message reaches the site's address",
    "", None, query="prog_name=contact.clp&visitor=Eve+%C3%96&reply=eve%40example.org&message=Hi%0D%0A.%0D%0Abye",
    files_in={"contact.clp": CONTACT}, stdout_re="<h1>Thank you</h1>Your message is on its way.",
    mail=one_message(lambda m: expect(
        m, To="Site contact <contact@example.org>", Subject="Contact form: Eve Ö", delivered=["contact@example.org"],
        body="From the contact form of the site.\nName: Eve Ö\nReply to: eve@example.org\n\nHi\n.\nbye\n"))))

with open(os.path.join(HERE, "..", "..", "examples", "shop.clp"), encoding="utf-8") as f:
    SHOP = f.read()
with open(os.path.join(HERE, "..", "..", "examples", "shop.sql"), encoding="utf-8") as f:
    SHOP_DB = sqlite_file(f.read())

# Fields repeated with other values: the examples mail the last field of each
# name (of the customers, the last acceptable one), as their other rules take
# the last field of a name.
CASES += [
    MailCase("the contact form mails the last field of each name of a request that repeats them", "", None,
             query="prog_name=contact.clp&message=Hi&message=Bye&visitor=Eve&visitor=Ann"
                   "&reply=eve%40example.org&reply=ann%40example.org",
             files_in={"contact.clp": CONTACT}, stdout_re="<h1>Thank you</h1>Your message is on its way.",
             mail=one_message(lambda m: expect(
                 m, Subject="Contact form: Ann", delivered=["contact@example.org"],
                 body="From the contact form of the site.\nName: Ann\nReply to: ann@example.org\n\nBye\n"))),
    MailCase("the shop mails the order of the last acceptable customer of a request that repeats them", "", None,
             query="prog_name=shop.clp&order=yes&customer=Ann&customer=Bob&order=no&customer=" + "x" * 61,
             env={"HTTP_COOKIE": "basket=b12"}, files_in={"shop.clp": SHOP, "shop.db": SHOP_DB},
             stdout_re="Thank you, Bob: your order is on its way.",
             mail=one_message(lambda m: expect(
                 m, Subject="Order from Bob", delivered=["orders@example.org"],
                 body="An order from the shop.\nCustomer: Bob\n\n1 x Coffee beans at 8.90\n1 x Tea, green at 4.50\n"
                      "Total: 13.40\n"))),
]


# Without the provider beside the program (a copy of the program elsewhere, with
# a provider in the current directory that must not be taken).
NO_PROVIDER = [
    MailCase("no provider beside the program: SendMail refuses",
             send("ann@example.org", "b", "Ann", "s"), None, mail=none_arrived,
             **unconfigured("SendMail: no access to email is possible - server incorrectly configured")),
    MailCase("no provider beside the program: ReceiveMail refuses",
             '(printout wclips "[" (ReceiveMail) "]")', None,
             **unconfigured("ReceiveMail: no access to email is possible - server incorrectly configured")),
]


def received(maildir):
    box = []
    for sub in ("new", "cur"):
        folder = os.path.join(maildir, sub)
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                raw = f.read()
            message = email.message_from_bytes(raw, policy=email.policy.default)
            message.raw = raw
            box.append(message)
            os.remove(os.path.join(folder, name))
    return box


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--case", default="")
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    build = build_of(program)
    scratch = tempfile.mkdtemp(prefix="kmail-")
    maildir = os.path.join(scratch, "Maildir")
    server = mailserver.start(maildir, refuse=[REFUSED], drop=[DROPPING])
    ca = os.path.join(scratch, "peer.pem")
    key = os.path.join(scratch, "peer.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", ca],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peer, late, mute = SmtpPeer(), SmtpPeer(greet_after=LATE_GREETING), SmtpPeer(greet_after=None)
    tls_late = SmtpPeer(greet_after=LATE_GREETING, tls=(ca, key))
    peers = (peer, late, mute, tls_late)
    unanswered = Unanswered()
    lonely = os.path.join(scratch, "lonely")
    os.makedirs(lonely)
    shutil.copy(program, lonely)
    ran = failed = 0
    try:
        for case, runs in [(c, program) for c in CASES] + [(c, os.path.join(lonely, os.path.basename(program)))
                                                           for c in NO_PROVIDER]:
            if args.case not in case.name or case.builds not in ("both", build):
                continue
            ran += 1
            conf = (case.conf.replace("{port}", str(server.port)).replace("{closed}", str(free_port()))
                    .replace("{peer}", str(peer.port)).replace("{late}", str(late.port))
                    .replace("{mute}", str(mute.port)).replace("{unanswered}", str(unanswered.port))
                    .replace("{tls_late}", str(tls_late.port)).replace("{ca}", ca))
            case.files_in["kestrelon.conf"] = conf
            if runs != program:
                # A provider in the current directory must never be loaded.
                case.files_in["MAPI32.DLL"] = open(os.path.join(os.path.dirname(program), "MAPI32.DLL"), "rb").read()
            received(maildir)
            for each in peers:
                each.taken()
            started = time.time()
            failures = run_case(case, runs, build, False)
            waited = time.time() - started
            if case.within is not None and waited > case.within:
                failures.append("the request took %.1f s, more than %s s" % (waited, case.within))
            if case.peer:
                problem = case.peer([session for each in peers for session in each.taken()])
                if problem:
                    failures.append("SMTP peer: " + problem)
            if case.mail:
                problem = case.mail(received(maildir))
                if problem:
                    failures.append("mail: " + problem)
            if failures:
                failed += 1
                print("FAIL %s [%s]" % (case.name, build))
                for f in failures:
                    print("  " + f)
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)
    print("mail: %d cases, %d failed (%s)" % (ran, failed, build))
    return 1 if failed or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
