#!/usr/bin/env python3
"""Installs a build into a scratch prefix and serves requests from there with
lighttpd, configured with the lines that the README's deploy section gives.

  tests/install/run.py --build build

What a deployer relies on: the programs (and the mail provider module, when the
build made one) land in lib/cgi-bin of the prefix, the examples in
share/kestrelon/examples; with the example rule files put beside the programs,
both programs answer a GET and a POST through the web server, send mail
through the installed provider as the settings file beside them says, the
picture the rules draw is served, and no private file of the programs'
directory is handed out, in any case of its name or with a path after it.
"""

import argparse
import importlib.machinery
import importlib.util
import mailbox
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
PROVIDER = "MAPI32.DLL"
# The demo's server script, for its port and start-up helpers.
_loader = importlib.machinery.SourceFileLoader("serve", os.path.join(TOP, "scripts", "serve"))
serve = importlib.util.module_from_spec(importlib.util.spec_from_loader("serve", _loader))
_loader.exec_module(serve)


# A rule program that mails one message, its subject taken from the request.
SEND_RULES = """(defrule send
  (subject ?subject)
  =>
  (Title "Mail")
  (printout wclips "sent " (SendMail "visitor@example.org" "An order." "Visitor" ?subject) crlf))
"""


def deploy_lines():
    """The lighttpd lines of the README's deploy section, as they stand there: its
    indented block that assigns the programs."""
    with open(os.path.join(TOP, "README.md")) as f:
        readme = f.read()
    section = re.search(r"^## Deploying\n(.*?)(?=^## )", readme, re.M | re.S)
    blocks = re.findall(r"(?:^ {4,}\S.*\n)+", section.group(1) if section else "", re.M)
    for block in blocks:
        if "cgi.assign" in block:
            lines = block.splitlines()
            indent = min(len(line) - len(line.lstrip()) for line in lines)
            return "\n".join(line[indent:] for line in lines) + "\n"
    sys.exit("the README's deploy section has no lighttpd lines")


# The files of the programs' directory that no visitor may fetch: rule files,
# the log, databases with the journal files SQLite keeps beside them while it
# writes, their schema files (a site that copies the examples folder whole puts
# them there), the earlier build's trace file, the settings file and the modules.
PRIVATE = ["hello.clp", "KESTRELON.LOG", "kestrelon.conf", "guestbook.db", "guestbook.db-journal",
           "guestbook.db-wal", "guestbook.db-shm", "guestbook.sql", "test.txt", "MAPI32.DLL", "kestrelon-sqlite.so",
           ".basket.gif.Ab12Cd.tmp"]
# What may follow a private name in a URL: a server that serves an existing
# file whatever path follows it hands the file out unless its refusal sees these.
AFTER_NAME = ["", "/", "/.", "//", "/x.gif", "%2f", ";x"]
# Texts that only a private file's content holds.
PRIVATE_TEXTS = ["not for visitors", "not-for-visitors", "defrule", "No program found", "SQLite format 3",
                 "CREATE TABLE", "\x7fELF"]


def place_private_files(cgi):
    """Puts every private file that the programs' directory lacks there: the
    examples' databases made from their schema files and the schema files
    themselves; a line "not for visitors" in the others."""
    examples = os.path.join(TOP, "examples")
    for name in os.listdir(examples):
        if name.endswith(".sql"):
            shutil.copy(os.path.join(examples, name), cgi)
            database = os.path.join(cgi, name[:-4] + ".db")
            if not os.path.exists(database):
                serve.make_database(os.path.join(examples, name), database)
    # The last: a temporary file of a picture the site does not draw here, as a
    # save that was killed leaves it (a save of the same picture removes it).
    for name in ("guestbook.db-journal", "guestbook.db-wal", "guestbook.db-shm", "test.txt", "kestrelon.conf",
                 "KESTRELON.LOG", ".basket.gif.Ab12Cd.tmp"):
        path = os.path.join(cgi, name)
        if not os.path.exists(path):
            with open(path, "w") as f:
                f.write("not for visitors\n")


def fetch(url, body=None):
    """Status, headers and body of one request; an error status is an answer too."""
    request = urllib.request.Request(url, data=body)
    if body is not None:
        request.add_header("Content-Type", "application/x-www-form-urlencoded")
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.status, answer.headers, answer.read().decode("latin-1")
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read().decode("latin-1")


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
            print("FAIL: " + message)


def check_site(checks, server, base, cgi):
    """Both programs answer a GET and a POST, the chart the rules draw beside
    them is served, and every private file there is refused, in each case of
    its name and with each path after it."""
    for program in ("kestrelon", "kestrelon3"):
        url = "%s/cgi-bin/%s" % (base, program)
        status, headers, body = fetch(url + "?prog_name=hello.clp&name=Ada")
        checks.expect(status == 200 and "<h1>Hello, Ada!</h1>" in body,
                      "%s: GET %s answered %d: %r" % (server, program, status, body[:300]))
        checks.expect(headers.get("Content-Type") == "text/html",
                      "%s: GET %s came as %r" % (server, program, headers.get("Content-Type")))
        status, _, body = fetch(url, b"prog_name=hello.clp&name=Bo+%26+Cy")
        checks.expect(status == 200 and "<h1>Hello, Bo &amp; Cy!</h1>" in body,
                      "%s: POST %s answered %d: %r" % (server, program, status, body[:300]))
    status, _, body = fetch(base + "/cgi-bin/kestrelon?prog_name=chart.clp")
    checks.expect(status == 200 and os.path.exists(os.path.join(cgi, "chart.gif")),
                  "%s: the chart was not drawn (%d)" % (server, status))
    status, headers, body = fetch(base + "/cgi-bin/chart.gif")
    checks.expect(status == 200 and body.startswith("GIF8"), "%s: chart.gif answered %d" % (server, status))
    for name in PRIVATE:
        checks.expect(os.path.isfile(os.path.join(cgi, name)), "%s: the site has no %s" % (server, name))
        for spelling in sorted({name, name.upper(), name.lower()}):
            for after in AFTER_NAME:
                status, _, body = fetch(base + "/cgi-bin/" + spelling + after)
                leaked = [text for text in PRIVATE_TEXTS if text in body]
                checks.expect(status in (403, 404) and not leaked,
                              "%s: %s was served with status %d %r" % (server, spelling + after, status, leaked))


def built_provider(build):
    for folder, _, files in os.walk(build):
        if PROVIDER in files and "CMakeFiles" not in folder:
            return True
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the configured and built build directory")
    args = parser.parse_args()
    checks = Checks()
    scratch = tempfile.mkdtemp(prefix="kinstall-")
    server = None
    try:
        prefix = os.path.join(scratch, "prefix")
        subprocess.run(["cmake", "--install", args.build, "--prefix", prefix],
                       stdout=subprocess.DEVNULL, check=True)
        cgi = os.path.join(prefix, "lib", "cgi-bin")
        examples = os.path.join(prefix, "share", "kestrelon", "examples")

        for program in ("kestrelon", "kestrelon3"):
            path = os.path.join(cgi, program)
            checks.expect(os.path.isfile(path) and os.access(path, os.X_OK),
                          "%s is not an installed program in lib/cgi-bin" % program)
        if os.path.isfile(os.path.join(args.build, "kestrelon-sqlite.so")):
            checks.expect(os.path.isfile(os.path.join(cgi, "kestrelon-sqlite.so")),
                          "the build made kestrelon-sqlite.so but it is not installed beside the programs")
        has_provider = built_provider(args.build)
        if has_provider:
            checks.expect(os.path.isfile(os.path.join(cgi, PROVIDER)),
                          "the build made %s but it is not installed beside the programs" % PROVIDER)
        source_examples = os.path.join(TOP, "examples")
        for folder, _, files in os.walk(source_examples):
            for name in files:
                path = os.path.relpath(os.path.join(folder, name), source_examples)
                checks.expect(os.path.isfile(os.path.join(examples, path)),
                              "example %s is not installed in share/kestrelon/examples" % path)
        if checks.failures:
            return 1

        # The deployer's steps: rule files beside the programs, pages in the
        # document root, the README's lines in the server's configuration.
        www = os.path.join(scratch, "www")
        os.makedirs(www)
        for name in os.listdir(examples):
            source = os.path.join(examples, name)
            if os.path.isfile(source):
                shutil.copy(source, cgi if name.endswith(".clp") else www)
        # The settings file beside the programs sends mail to a loopback server.
        mail = None
        if has_provider:
            maildir = os.path.join(scratch, "Maildir")
            started = subprocess.run([os.path.join(TOP, "scripts", "mailserver"), "--background",
                                      "--lifetime", "120", "--maildir", maildir],
                                     stdout=subprocess.PIPE, text=True, check=True)
            mail = started.stdout.split()
            with open(os.path.join(cgi, "send.clp"), "w") as f:
                f.write(SEND_RULES)
        with open(os.path.join(cgi, "kestrelon.conf"), "w") as f:
            if mail:
                f.write("mail.smtp_url = smtp://127.0.0.1:%s\nmail.from = shop@example.org\n" % mail[1])
            f.write("mail.password = not-for-visitors\n")
        port = serve.free_port()
        conf = os.path.join(scratch, "lighttpd.conf")
        with open(conf, "w") as f:
            f.write('server.document-root = "%s"\n' % www)
            f.write('server.bind = "127.0.0.1"\nserver.port = %d\n' % port)
            f.write('server.errorlog = "%s/error.log"\n' % scratch)
            f.write('mimetype.assign = (".html" => "text/html")\nindex-file.names = ("index.html")\n')
            f.write(deploy_lines().replace('"/usr/lib/cgi-bin/"', '"%s/"' % cgi))
        server = subprocess.Popen(["timeout", "120", "lighttpd", "-D", "-f", conf],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        if not serve.wait_until_up(port):
            sys.exit("lighttpd did not start; its configuration:\n" + open(conf).read())
        base = "http://127.0.0.1:%d" % port

        # Mail goes through the provider installed beside the programs, to where
        # the settings file beside them says.
        if mail:
            for program in ("kestrelon", "kestrelon3"):
                status, _, body = fetch("%s/cgi-bin/%s?prog_name=send.clp&subject=%s" % (base, program, program))
                checks.expect(status == 200 and "sent 1" in body,
                              "SendMail through %s answered %d: %r" % (program, status, body[:300]))
            subjects = sorted(message["Subject"] for message in mailbox.Maildir(maildir, create=False))
            checks.expect(subjects == ["kestrelon", "kestrelon3"], "the mail that arrived: %r" % subjects)

        # A request without a program name is logged, in the programs' directory.
        fetch(base + "/cgi-bin/kestrelon")
        checks.expect(os.path.isfile(os.path.join(cgi, "KESTRELON.LOG")),
                      "the log was not written beside the programs")
        # Every private file a site's directory can hold, beside the picture drawn there.
        place_private_files(cgi)
        check_site(checks, "lighttpd", base, cgi)
        # A picture's temporary file, as a save that was killed leaves it.
        with open(os.path.join(www, ".chart.gif.Ab12Cd.tmp"), "w") as f:
            f.write("GIF89a part of a picture")
        status, _, body = fetch(base + "/.chart.gif.Ab12Cd.tmp")
        checks.expect(status == 403, "a picture's temporary file was served with status %d" % status)
        status, _, body = fetch(base + "/")
        checks.expect(status == 200 and "/cgi-bin/kestrelon" in body, "the examples' page was not served")
    finally:
        if server:
            os.killpg(server.pid, signal.SIGTERM)
            server.wait()
        if mail:
            os.killpg(int(mail[0]), signal.SIGTERM)
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
