#!/usr/bin/env python3
"""Installs a build into a scratch prefix, follows the README's deploy commands
there as they stand in it, and serves the site with lighttpd, from a copy of
Debian's own lighttpd configuration with the README's file for it put in place
and enabled by the README's commands (tests/install/debian.py).

  tests/install/run.py --build build

What a deployer relies on: the programs (and the mail provider module, when the
build made one) land in lib/cgi-bin of the prefix, the examples in
share/kestrelon/examples; after the README's commands, and with the server
running the programs as www-data (when the test runs as root; otherwise as the
user running it), both programs answer a GET and a POST through the web
server, the guest book lists and stores, the chart and the shop's basket are
drawn and served, the log is written, mail goes out through the installed
provider as the settings file beside the programs says, a fetch or a picture
saved under the name of a rule file, the settings file, a program or a module
is refused and leaves that file as installed, no private file of the
programs' directory is handed out, in any case of its name or with a path
after it, a visitor's Log: header neither moves the log lines nor switches the
earlier build's trace on, and the site's own HTTP_LOG, named in the README's
file, does both.
"""

import argparse
import grp
import importlib.machinery
import importlib.util
import mailbox
import os
import pwd
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.error
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
PROVIDER = "MAPI32.DLL"
# The demo's server script, for its port and start-up helpers.
_loader = importlib.machinery.SourceFileLoader("serve", os.path.join(TOP, "scripts", "serve"))
serve = importlib.util.module_from_spec(importlib.util.spec_from_loader("serve", _loader))
_loader.exec_module(serve)

# The user Debian's web servers run CGI programs as.
SERVER_USER = "www-data"


def server_account():
    """The user and group the servers run the programs as, with their ids:
    www-data when the test runs as root; the user running it otherwise, whom
    no server can switch from."""
    entry = pwd.getpwnam(SERVER_USER) if os.getuid() == 0 else pwd.getpwuid(os.getuid())
    return entry.pw_name, grp.getgrgid(entry.pw_gid).gr_name, entry.pw_uid, entry.pw_gid


def as_root():
    return os.getuid() == 0


# Rule programs the test adds to the installed examples, so that the README's
# own copy puts them beside the programs as it puts the examples' rule files:
# one mails a message, its subject taken from the request; two save a picture
# and a fetched page under the name a request gives (the names of the files a
# save must never replace among them).
PROBES = {
    "send.clp": """(defrule send
  (subject ?subject)
  =>
  (Title "Mail")
  (printout wclips "sent " (SendMail "visitor@example.org" "An order." "Visitor" ?subject) crlf))
""",
    "picture-to.clp": """(defrule save
  (file ?name)
  =>
  (Title "Picture")
  (BeginImage 8 8 probe)
  (MakeColor probe 255 255 255)
  (SaveImage ?name probe)
  (EndImage probe)
  (printout wclips crlf "saved" crlf))
""",
    "fetch-to.clp": """(defrule fetch
  (file ?name)
  (url ?url)
  =>
  (Title "Fetch")
  (printout wclips "fetched " (GetWebPage ?url ?name) crlf))
""",
}


def readme_block(marker):
    """The indented block of the README's deploy section that holds marker, as
    it stands there."""
    with open(os.path.join(TOP, "README.md")) as f:
        readme = f.read()
    section = re.search(r"^## Deploying\n(.*?)(?=^## )", readme, re.M | re.S)
    for block in re.findall(r"(?:^ {4,}\S.*\n)+", section.group(1) if section else "", re.M):
        if marker in block:
            lines = block.splitlines()
            indent = min(len(line) - len(line.lstrip()) for line in lines)
            return "\n".join(line[indent:] for line in lines) + "\n"
    sys.exit("the README's deploy section has no block with %r" % marker)


def install(build, scratch):
    """The build installed into scratch/usr, as `make install PREFIX=/usr`
    installs it into /usr; the scratch folder opened to the servers' user.
    Gives the prefix."""
    os.chmod(scratch, 0o755)
    prefix = os.path.join(scratch, "usr")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], stdout=subprocess.DEVNULL, check=True)
    return prefix


def site_root(scratch):
    """The document root of Debian's servers, /var/www/html, in scratch."""
    return os.path.join(scratch, "var", "www", "html")


def follow_readme(prefix, www, settings):
    """The README's deploy commands, as they stand there, run in the scratch
    prefix: its paths taken to the prefix and to the document root www and,
    when the test does not run as root, the server's user and group taken to
    the running user's, who then is the server's user. The settings text then
    goes into the settings file those commands made. Gives the programs'
    directory."""
    cgi = os.path.join(prefix, "lib", "cgi-bin")
    os.makedirs(www)
    examples = os.path.join(prefix, "share", "kestrelon", "examples")
    for name, text in PROBES.items():
        with open(os.path.join(examples, name), "w") as f:
            f.write(text)
    user, group, _, _ = server_account()
    places = {"/usr/lib/cgi-bin": cgi, "/usr/share/kestrelon": os.path.dirname(examples), "/var/www/html": www}
    script = []
    for line in readme_block("sqlite3").splitlines():
        line = line.strip()
        for path, place in places.items():
            line = line.replace(path, place)
        line = line.replace(SERVER_USER + ":", user + ":").replace(SERVER_USER, group)
        # A command naming a path that the test cannot take into the scratch
        # folder ends the test before any command runs.
        for word in shlex.split(line):
            if word.startswith("/") and not word.startswith(os.path.dirname(prefix)):
                sys.exit("the README's deploy command %r names %s, outside what the test places" % (line, word))
        script.append(line)
    done = subprocess.run(["sh", "-e", "-x", "-c", "\n".join(script)], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit("the README's deploy commands failed:\n" + done.stdout)
    with open(os.path.join(cgi, "kestrelon.conf"), "w") as f:
        f.write(settings)
    return cgi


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
# Files of the document root whose endings the programs' directory refuses.
SITE_FILES = {"robots.txt": "User-agent: *\nDisallow: /cgi-bin/\n",
              ".well-known/security.txt": "Contact: mailto:security@example.org\n"}
# The settings file's line that only it holds.
SECRET_SETTING = "mail.password = not-for-visitors\n"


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


def fetch(url, body=None, headers=None):
    """Status, headers and body of one request; an error status is an answer too."""
    request = urllib.request.Request(url, data=body, headers=headers or {})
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


ERROR_PAGE = "Kestrelon Error"


def made_by_server(checks, server, cgi, name):
    """The file the programs made beside them is there, and the server's user's."""
    path = os.path.join(cgi, name)
    owner = os.stat(path).st_uid if os.path.exists(path) else None
    checks.expect(owner == server_account()[2],
                  "%s: %s beside the programs is %s" % (server, name, "missing" if owner is None
                                                         else "owned by uid %d" % owner))


def state(path):
    """What a save must leave as it was: the bytes, the file itself, its owner and mode."""
    with open(path, "rb") as f:
        content = f.read()
    status = os.stat(path)
    return content, status.st_ino, status.st_uid, status.st_gid, status.st_mode


def check_refusals(checks, server, base, cgi):
    """A picture and a fetched page saved under the name of a rule file, the
    settings file, a program or a module are refused as the functions report a
    file they cannot create, and each file stays as installed, with no
    temporary left beside it."""
    names = ["hello.clp", "kestrelon.conf", "kestrelon", "kestrelon3", "kestrelon-sqlite.so", PROVIDER]
    names = [name for name in names if os.path.exists(os.path.join(cgi, name))]
    before = {name: state(os.path.join(cgi, name)) for name in names}
    page = base + "/index.html"
    for name in names:
        for program in ("kestrelon", "kestrelon3"):
            status, _, body = fetch("%s/cgi-bin/%s?%s" % (base, program, urllib.parse.urlencode(
                {"prog_name": "picture-to.clp", "file": name})))
            checks.expect(status == 200 and "Error: SaveImage could not create the file %s.\n" % name in body,
                          "%s: a picture saved as %s through %s answered %d: %r" % (server, name, program, status,
                                                                                   body[-300:]))
        status, _, body = fetch("%s/cgi-bin/kestrelon?%s" % (base, urllib.parse.urlencode(
            {"prog_name": "fetch-to.clp", "file": name, "url": page})))
        checks.expect(status == 200 and "fetched 91\n" in body,
                      "%s: a page fetched into %s answered %d: %r" % (server, name, status, body[-300:]))
    with open(os.path.join(cgi, "KESTRELON.LOG"), encoding="latin-1") as f:
        log = f.read()
    for name in names:
        checks.expect(state(os.path.join(cgi, name)) == before[name],
                      "%s: a save changed %s" % (server, name))
        checks.expect("(Error Opening Savefile %s)" % name in log,
                      "%s: the log has no refused save file %s" % (server, name))
    left = [name for name in os.listdir(cgi) if name.startswith(".") and name.endswith(".tmp")]
    checks.expect(not left, "%s: the refused saves left %r" % (server, left))


def check_site(checks, server, base, cgi):
    """Both programs answer a GET and a POST, the guest book lists and stores,
    the chart and the shop's basket are drawn beside the programs and served,
    a page is fetched into a file there, the log is written there, the files
    that must stay as installed stay so, and every private file there is
    refused, in each case of its name and with each path after it, while the
    rest of the site keeps its robots.txt."""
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
        # A body of 256 KiB is the most the README's files let through.
        for size, refused in ((256 * 1024, False), (256 * 1024 + 1, True)):
            form = b"prog_name=hello.clp&name="
            status, _, body = fetch(url, form + b"x" * (size - len(form)))
            checks.expect((status, "<h1>Hello, x" in body) == ((413, False) if refused else (200, True)),
                          "%s: a body of %d bytes to %s answered %d: %r" % (server, size, program, status, body[:100]))
        # The guest book: an entry posted is stored, then listed with the book's first ones.
        visitor = "Zoe of " + program
        status, _, body = fetch(url, ("prog_name=guestbook.clp&" + urllib.parse.urlencode(
            {"visitor": visitor, "message": "Hello from " + server})).encode())
        checks.expect(status == 200 and "Thank you for signing." in body and ERROR_PAGE not in body,
                      "%s: the guest book through %s did not store the entry (%d): %r"
                      % (server, program, status, body[:400]))
        status, _, body = fetch(url + "?prog_name=guestbook.clp")
        checks.expect(status == 200 and "First!" in body and visitor in body and ERROR_PAGE not in body,
                      "%s: the guest book through %s did not list its entries (%d): %r"
                      % (server, program, status, body[:400]))
    status, _, body = fetch(base + "/cgi-bin/kestrelon?prog_name=chart.clp")
    checks.expect(status == 200 and "could not" not in body and os.path.exists(os.path.join(cgi, "chart.gif")),
                  "%s: the chart was not drawn (%d): %r" % (server, status, body[:300]))
    made_by_server(checks, server, cgi, "chart.gif")
    status, headers, body = fetch(base + "/cgi-bin/chart.gif")
    checks.expect(status == 200 and body.startswith("GIF8"), "%s: chart.gif answered %d" % (server, status))
    # The shop: a third item added to a basket of two draws the basket's picture,
    # which the page shows from where it was saved.
    page = base + "/cgi-bin/kestrelon?prog_name=shop.clp&add=3"
    status, _, body = fetch(page, headers={"Cookie": "basket=b12"})
    picture = re.search(r'<img src="([^"]*basket-[0-9]+\.gif)"', body, re.I)
    checks.expect(status == 200 and picture and "could not" not in body and ERROR_PAGE not in body,
                  "%s: the shop did not draw the basket (%d): %r" % (server, status, body[-600:]))
    if picture:
        made_by_server(checks, server, cgi, os.path.basename(picture.group(1)))
        status, _, body = fetch(urllib.parse.urljoin(page, picture.group(1)))
        checks.expect(status == 200 and body.startswith("GIF8"),
                      "%s: the basket's picture %s answered %d" % (server, picture.group(1), status))
    # A page fetched into a file beside the programs.
    status, _, body = fetch("%s/cgi-bin/kestrelon?%s" % (base, urllib.parse.urlencode(
        {"prog_name": "fetch-to.clp", "file": "fetched.html", "url": base + "/index.html"})))
    checks.expect(status == 200 and "fetched 0\n" in body, "%s: the fetch answered %d: %r" % (server, status, body))
    made_by_server(checks, server, cgi, "fetched.html")
    # A request without a program name is logged, in the programs' directory.
    fetch(base + "/cgi-bin/kestrelon")
    made_by_server(checks, server, cgi, "KESTRELON.LOG")
    log = os.path.join(cgi, "KESTRELON.LOG")
    checks.expect(os.path.exists(log) and "No program found" in open(log, encoding="latin-1").read(),
                  "%s: the log beside the programs has no line of the request" % server)
    # The server's user owns only what it made: the installed files are not its
    # to replace (as the owner of everything, the user running the test is).
    if as_root():
        check_refusals(checks, server, base, cgi)
    # Every private file a site's directory can hold, beside the pictures drawn there.
    place_private_files(cgi)
    for name in PRIVATE:
        checks.expect(os.path.isfile(os.path.join(cgi, name)), "%s: the site has no %s" % (server, name))
        for spelling in sorted({name, name.upper(), name.lower()}):
            for after in AFTER_NAME:
                status, _, body = fetch(base + "/cgi-bin/" + spelling + after)
                leaked = [text for text in PRIVATE_TEXTS if text in body]
                checks.expect(status in (403, 404) and not leaked,
                              "%s: %s was served with status %d %r" % (server, spelling + after, status, leaked))
    # A ".txt" is refused in the programs' directory alone: the document root's
    # own (a robots.txt) is served.
    www = site_root(os.path.dirname(os.path.dirname(os.path.dirname(cgi))))
    for name, text in SITE_FILES.items():
        os.makedirs(os.path.dirname(os.path.join(www, name)), exist_ok=True)
        with open(os.path.join(www, name), "w") as f:
            f.write(text)
        status, _, body = fetch(base + "/" + name)
        checks.expect(status == 200 and body == text,
                      "%s: the site's own /%s answered %d: %r" % (server, name, status, body[:200]))


# The log line of a request without a program name, and the line the earlier
# build writes at the end of a request only while it traces.
NO_PROGRAM = "No program found"
TRACE_END = "about to add router  StartCLIPS"
# The site's own log, made beside the programs as the README says.
SITE_LOG = "site.log"


def logs_gained(cgi, request):
    """What KESTRELON.LOG and the site's log of the programs' directory each
    gained while the request ran."""
    paths = {name: os.path.join(cgi, name) for name in ("KESTRELON.LOG", SITE_LOG)}
    sizes = {name: os.path.getsize(path) if os.path.exists(path) else 0 for name, path in paths.items()}
    request()
    gained = {}
    for name, path in paths.items():
        gained[name] = ""
        if os.path.exists(path):
            with open(path, encoding="latin-1") as f:
                f.seek(sizes[name])
                gained[name] = f.read()
    return gained


def make_site_log(cgi):
    """The site's own log file, empty and the server's user's, as the README makes it."""
    path = os.path.join(cgi, SITE_LOG)
    open(path, "a").close()
    os.chown(path, *server_account()[2:])


def check_visitor_log(checks, server, base, cgi):
    """A visitor's Log: header names no log file: with the site's log and the
    default log there to be named, the lines of a request without a program
    name stay in KESTRELON.LOG, and the earlier build does not trace."""
    make_site_log(cgi)
    for program, named in (("kestrelon", SITE_LOG), ("kestrelon3", SITE_LOG), ("kestrelon3", "KESTRELON.LOG")):
        url = "%s/cgi-bin/%s?x=1" % (base, program)
        gained = logs_gained(cgi, lambda: fetch(url, headers={"Log": named}))
        default = gained["KESTRELON.LOG"]
        checks.expect(NO_PROGRAM in default and TRACE_END not in default and not gained[SITE_LOG],
                      "%s: a visitor's Log: %s through %s gave the logs %r" % (server, named, program, gained))


def check_site_log(checks, server, base, cgi):
    """The site's own HTTP_LOG, set in the server's configuration, takes the
    lines whatever a visitor's Log: header says, and switches the earlier
    build's trace on."""
    for program, traced in (("kestrelon", False), ("kestrelon3", True)):
        url = "%s/cgi-bin/%s?x=1" % (base, program)
        gained = logs_gained(cgi, lambda: fetch(url, headers={"Log": "KESTRELON.LOG"}))
        own = gained[SITE_LOG]
        checks.expect(NO_PROGRAM in own and (TRACE_END in own) == traced and not gained["KESTRELON.LOG"],
                      "%s: the site's HTTP_LOG through %s gave the logs %r" % (server, program, gained))


def built_provider(build):
    for folder, _, files in os.walk(build):
        if PROVIDER in files and "CMakeFiles" not in folder:
            return True
    return False


def main():
    # Here, not at the top: it takes its helpers from this file.
    import debian
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the configured and built build directory")
    args = parser.parse_args()
    checks = Checks()
    scratch = tempfile.mkdtemp(prefix="kinstall-")
    server = None
    mail = None
    try:
        prefix = install(args.build, scratch)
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

        # The settings file beside the programs sends mail to a loopback server.
        settings = ""
        if has_provider:
            maildir = os.path.join(scratch, "Maildir")
            started = subprocess.run([os.path.join(TOP, "scripts", "mailserver"), "--background",
                                      "--lifetime", "180", "--maildir", maildir],
                                     stdout=subprocess.PIPE, text=True, check=True)
            mail = started.stdout.split()
            settings = "mail.smtp_url = smtp://127.0.0.1:%s\nmail.from = shop@example.org\n" % mail[1]
        # The deployer's steps: the README's commands, then its file in a copy
        # of Debian's lighttpd configuration, enabled as the README says.
        www = site_root(scratch)
        cgi = follow_readme(prefix, www, settings + SECRET_SETTING)
        port = serve.free_port()
        commands = debian.lighttpd(scratch, port)
        server, up = debian.start(commands, port)
        if not up:
            sys.exit("lighttpd did not start: " + debian.server_logs(scratch))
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

        check_site(checks, "lighttpd", base, cgi)
        # A picture's temporary file, as a save that was killed leaves it.
        with open(os.path.join(www, ".chart.gif.Ab12Cd.tmp"), "w") as f:
            f.write("GIF89a part of a picture")
        status, _, body = fetch(base + "/.chart.gif.Ab12Cd.tmp")
        checks.expect(status == 403, "a picture's temporary file was served with status %d" % status)
        status, _, body = fetch(base + "/")
        checks.expect(status == 200 and "/cgi-bin/kestrelon" in body, "the examples' page was not served")
        check_visitor_log(checks, "lighttpd", base, cgi)
        # The site's own log named in the README's file.
        debian.stop(server)
        debian.name_site_log(os.path.join(scratch, "etc", "lighttpd"))
        server, up = debian.start(commands, port)
        checks.expect(up, "lighttpd did not start with the site's log: " + debian.server_logs(scratch))
        if up:
            check_site_log(checks, "lighttpd", base, cgi)
    finally:
        if server:
            debian.stop(server)
        if mail:
            os.killpg(int(mail[0]), signal.SIGTERM)
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
