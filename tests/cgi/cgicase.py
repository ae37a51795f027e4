"""Case rows for the CGI runner: one request in, exit status, page bytes and log out."""

import os
import re
import stat

HEADER = "Content-Type: text/html\n"
FOOTER = "\n</BODY>\n</HTML>\n"

# The program under test, set by the runner: a fixture may run a first request of
# its own (the builds sit side by side).
PROGRAM = None

DEFAULT_BODY = ('<BODY  bgcolor="#000000" text="#FFFFFF" alink="#0000FF" '
                'vlink="#00FF00" link="#666666">')


def title_head(title, cache=True, body=DEFAULT_BODY):
    """What (Title title) writes with the default attributes."""
    meta = '\n<META HTTP-EQUIV="Pragma" CONTENT="no-cache">' if cache else ""
    return ("\n\n<html>\n<HEAD>\n" + meta + "\n<TITLE>" + title + "</TITLE>\n</HEAD>\n\n" + body)


def page(body):
    """A whole response: the driver's header line, the body, the closing tags."""
    return HEADER + body + FOOTER


def GET(query=None, **env):
    e = {"REQUEST_METHOD": "GET"}
    if query is not None:
        e["QUERY_STRING"] = query
    e.update(env)
    return e, b""


def POST(body, length=None, content_type="application/x-www-form-urlencoded", **env):
    data = body.encode("latin-1") if isinstance(body, str) else body
    e = {"REQUEST_METHOD": "POST"}
    if content_type is not None:
        e["CONTENT_TYPE"] = content_type
    if length is not False:
        e["CONTENT_LENGTH"] = str(len(data) if length is None else length)
    e.update(env)
    return e, data


class Case:
    """One request and what must come of it.

    Expected values may be given once for both programs, or as a dict with the
    keys "current" and "earlier" when the two builds differ. None means the
    item is not checked. log is the exact text of the log file (KESTRELON.LOG
    unless log_name says otherwise); the earlier build's time stamps are taken
    off each line before the comparison. files maps a file name in the working
    directory to its expected text after the run (None: must not exist). A
    files_in value that is callable makes its fixture itself, given the path (a
    FIFO, a symbolic link). stderr is the exact text of standard error (the
    earlier build's time stamps taken off its lines, as off the log's). after is
    called once the program has ended, for what only a peer saw (the bytes a test
    server received): it returns a failure text, or None when all is well. limits
    maps a resource of Python's resource module ("RLIMIT_NOFILE", "RLIMIT_FSIZE")
    to the limit the program runs under, as a site's `ulimit` or `prlimit` sets it;
    the program's signals are as a web server leaves them (SIGXFSZ kills). With
    capabilities=False the program runs without the superuser's capabilities, so
    that file modes bind it as they bind a web server's user. With user (a name
    such as "nobody") the program runs as that user, in its group alone, in a
    working directory that anyone may write (the runner must be the superuser).
    """

    def __init__(self, name, request, files_in=None, status=0, stdout=None, stdout_re=None,
                 log=None, log_name="KESTRELON.LOG", files=None, builds="both", stderr=None, after=None,
                 limits=None, capabilities=True, user=None):
        self.name = name
        self.env, self.stdin = request
        self.files_in = files_in or {}
        self.status = status
        self.stdout = stdout
        self.stdout_re = stdout_re
        self.log = log
        self.log_name = log_name
        self.files = files or {}
        self.builds = builds
        self.stderr = stderr
        self.after = after
        self.limits = limits or {}
        self.capabilities = capabilities
        self.user = user


def linked_hard_to(other):
    """A fixture: a second name of the file other, in the same folder."""
    return lambda path: os.link(os.path.join(os.path.dirname(path), other), path)


def linked_to(target):
    """A fixture: a symbolic link to target, relative to the link's folder."""
    return lambda path: os.symlink(target, path)


def made_fifo(path):
    """A fixture: a FIFO that no process reads."""
    os.mkfifo(path)


# The reading ends of FIFOs that a fixture holds open, so that an open for
# writing would not wait; the case's after check reads what reached it.
READERS = []


def made_fifo_with_reader(path):
    """A fixture: a FIFO whose reading end this process holds (reader_got_nothing closes it)."""
    os.mkfifo(path)
    READERS.append(os.open(path, os.O_RDONLY | os.O_NONBLOCK))


def reader_got_nothing():
    """An after check: nothing reached the FIFO of the last made_fifo_with_reader."""
    reader = READERS.pop()
    try:
        got = os.read(reader, 1 << 16)
    except BlockingIOError:
        got = b""
    finally:
        os.close(reader)
    return "the FIFO's reader got %r" % got if got else None


def still_fifo(path):
    """A check: the file is a FIFO still."""
    return None if os.path.lexists(path) and stat.S_ISFIFO(os.lstat(path).st_mode) else "is no longer a FIFO"


def made_read_only(content):
    """A fixture: a file that its owner may read and not write, in a folder that may be written
    (binding only on a program without the superuser's capabilities)."""
    def make(path):
        with open(path, "w") as f:
            f.write(content)
        os.chmod(path, 0o444)
    return make


def for_build(value, build):
    if isinstance(value, dict) and set(value) <= {"current", "earlier"}:
        return value.get(build)
    return value


STAMP = re.compile(r"^[A-Z][a-z]+ \d\d, \d{4} at \d\d:\d\d:\d\d, ", re.M)


def strip_stamps(text):
    return STAMP.sub("", text)


SHOW_FACTS = "(defrule show (declare (salience -1000)) => (facts))\n"


def facts_listing(*facts):
    """What (facts) prints for these facts, numbered from f-0 (the initial fact first)."""
    lines = ["f-%-5d %s\n" % (i, f) for i, f in enumerate(("(initial-fact)",) + facts)]
    count = len(facts) + 1
    return "".join(lines) + "For a total of %d fact%s.\n" % (count, "" if count == 1 else "s")



def error_section(message, before_title=True, build="current", contact="webmaster@localhost"):
    """What err_msg writes for one message."""
    out = ""
    if before_title:
        out += "Content-type: text/html\n\n<TITLE> Kestrelon Error</TITLE>\n"
    out += "\n\n<H2> Kestrelon Error</H2>\n<HR>An error occurred in Kestrelon.  Please \n"
    if build == "earlier":
        out += "report this problem to the maintainers of the \nKestrelon script at <I>" + contact
    else:
        out += "report this problem to the maintainers of the website.\n"
    out += "</I>.  Thank you. <P>\n"
    out += "Error Message: " + message + "\n<P>\n"
    out += ("The data entered should still be available from your viewer by using BACK to return to the "
            "previous form.  Any lost data may also be available in logs maintained at the Kestrelon "
            "server, please inquire by e-mail.<P>")
    return out + "<HR>\n"


def both(fn):
    """An expected value for each build, made by fn(build)."""
    return {"current": fn("current"), "earlier": fn("earlier")}


NO_PROGRAM_LOG = "No program found\nerr_msg called with \n\nNo program specified.\n\n\nNo program specified.\n"
# The earlier build's trace file of a request of one field without prog_name:
# the lines before its log lines, and those after them.
NO_PROGRAM_TRACE = ("0 in StartCLIPS\n0 creating db workspace\n\n0 in runRequest\n0 created entry\n0 in GenericCLIPS\n",
                    "0 loaded program\n0 asserted facts\n0 ran rules\n")
# Where no file takes a line, the lines of that request in the order written.
NO_PROGRAM_LINES = {"current": NO_PROGRAM_LOG, "earlier": NO_PROGRAM_TRACE[0] + NO_PROGRAM_LOG + NO_PROGRAM_TRACE[1]}
