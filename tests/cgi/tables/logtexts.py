"""No outside text starts a log line: every logged message that can carry one,
given a text with a line end, an escape sequence and a carriage return.

The text comes from the request, as the field f, and reaches each message
through the rules (a file name, a host, a statement, a stored value, an HTML
file's attribute). In the log its control characters stand as %0A, %1B, %0D;
the program's own line ends stay, and the error page shows the text as it came.
What a reader decoding UTF-8 or Latin-1 takes for a line end or a control
(U+2028, NEL, CSI, DEL), and the bidirectional controls that reorder a line on a
terminal (U+202E, U+2066), are escaped as well; letters of both stay.
"""

import os
from urllib.parse import quote

from cgicase import FOOTER, GET, HEADER, Case, error_section, for_build, page, strip_stamps, title_head
from dbfixture import FILES, ODBC_ENV, OPEN, odbc_files
from odbc import source

OUTSIDE = "\nFORGED\x1b[1m line\rCR"
ESCAPED = "%0AFORGED%1B[1m line%0DCR"
T = title_head("T")


def only_own_lines(path):
    """The log holds the text's escape sequence escaped, and no line of it begins with the text's words."""
    if not os.path.exists(path):
        return "no log"
    with open(path, encoding="latin-1", newline="") as f:
        log = f.read()
    if "%1B[1m" not in log:
        return "the escaped text is not in the log: %r" % log
    if "\r" in log or "\x1b" in log or any(line.startswith("FORGED") for line in log.split("\n")):
        return "an outside text starts a log line or stands raw: %r" % log
    return None


def log_case(name, actions, log=None, body=None, files_in=None, env=None, builds="both", checked=("KESTRELON.LOG",)):
    """The rule r, given the field f, titles the page and runs the actions; log is
    the exact log (a text, or one per build), body the page after the title;
    each checked file holds the text only escaped."""
    files = dict(files_in or {})
    files["r.clp"] = '(defrule r (f ?f) => (Title "T") %s)\n' % actions

    def stdout(build):
        text = for_build(body, build)
        return None if text is None else HEADER + T + text + FOOTER
    return Case(name, GET("prog_name=r.clp&f=" + quote(OUTSIDE), **(env or {})), files,
                stdout={"current": stdout("current"), "earlier": stdout("earlier")}, log=log,
                files={name: only_own_lines for name in checked}, builds=builds)


def reported(message, logged):
    """The two log lines of one report, and its page after the title in each build."""
    log = "err_msg called with %s\n%s\n" % (logged, logged)
    return log, {build: error_section(message, before_title=False, build=build) for build in ("current", "earlier")}


def report_case(name, actions, message, files_in=None, env=None, after=""):
    """A call whose failure reports the message, whose %s is the field's text, through the error page."""
    log, body = reported(message % OUTSIDE, message % ESCAPED)
    return log_case(name, actions, log, {build: page + after for build, page in body.items()}, files_in, env)


ODBC_FILES, ODBC_SOURCE_ENV = source()
DAO_STATEMENT = '(str-cat "SELECT * FROM \\"" ?f "\\"")'
HTML = {"d.html": '<p title="a%sb">x</p>' % OUTSIDE}

CASES = [
    log_case("an HTML file that cannot be opened", "(ImportHTML ?f)",
             "Error - cannot open HTML file %s to parse\n" % ESCAPED, ""),
    log_case("an HTML element's fact text with the document's texts",
             '(ImportHTMLFacts "d.html")', builds="current", files_in=HTML),
    log_case("the earlier build: an HTML element's instance text that the engine refuses",
             '(ImportHTML "d.html")', builds="earlier", files_in=HTML,
             log='p1\nError on make instance\n(text1 of text (parent [p0]) (words "x") ) \n\n'
             'Error on make instance\n(p0 of p (title "a%sb") (children [text1]) ) \n\np2\n'
             % ESCAPED.replace("%0A", " ")),
    report_case("a statement that the data source refuses",
                '(QueryODBC "fixture" (str-cat "DELETE FROM Nowhere" ?f))',
                "Database error processing ODBC query DELETE FROM Nowhere%s",
                ODBC_FILES, ODBC_SOURCE_ENV),
    report_case("a DAO error text, whose own line ends stay", OPEN + "(AssertTable 0 %s)" % DAO_STATEMENT,
                "There is no table or query named '%s'.  (3078)\n\n", FILES),
    log_case("a web page fetch whose save file cannot be opened",
             '(GetWebPage "http://127.0.0.1:1/" (str-cat "nodir/x" ?f))', builds="current",
             log='b\n(Error Opening Savefile nodir/x "FORGED%1B[1m" line CR)\n', body=""),
    log_case("traced DAO statements, tables and row facts",
             OPEN + '(DoSQL 0 (str-cat "INSERT INTO Orders VALUES (1, \'" ?f "\', NULL)"))'
             '(AssertTable 0 (str-cat "SELECT Name FROM Orders WHERE Name = \'" ?f "\'"))'
             "(AssertTable 0 %s)" % DAO_STATEMENT,
             files_in=FILES, env={"Testing": "1"}),
    log_case("traced ODBC statements and row facts",
             '(OpenDatabase "ODBC" "shop")'
             '(DoSQL 0 (str-cat "INSERT INTO Orders VALUES (1, \'" ?f "\', NULL)"))'
             '(AssertTable 0 (str-cat "SELECT Name FROM Orders WHERE Name = \'" ?f "\'"))',
             files_in=dict(FILES, **odbc_files({"shop": "shop.db"})), env=dict(ODBC_ENV, Testing="1")),
    log_case("the earlier build's trace file: data source names, statements, row facts and the fact dump",
             '(OpenDatabase "ODBC" "shop")'
             '(DoSQL 0 (str-cat "INSERT INTO Orders VALUES (1, \'" ?f "\', NULL)"))'
             '(AssertTable 0 (str-cat "SELECT Name FROM Orders WHERE Name = \'" ?f "\'"))'
             '(QueryODBC (str-cat "shop" ?f) "DELETE FROM Orders")'
             '(BeginForm "x") (EndForm "Go" "Clear" "dump")',
             files_in=dict(FILES, **odbc_files({"shop": "shop.db"})), env=ODBC_ENV, builds="earlier",
             checked=("test.txt",)),
]


# A rule file name that reads, decoded as UTF-8, as three lines (a line
# separator and a NEL) with a CSI; then letters of UTF-8 and Latin-1 beside DEL
# and bytes of no character. Each logs as one line of its own.
FORGED_NAME = b"a\xe2\x80\xa8FORGED\xc2\x85NEL\xc2\x9b31m.clp"
LETTERS_NAME = b"caf\xc3\xa9 \xc3\x85 \xe9\x7f\x85\xe2\x80.clp"
# A name whose bidirectional controls (an override, an embedding, isolates)
# would show the rest of its line on a terminal in another order.
REORDERING_NAME = b"a\xe2\x80\xaeevil\xe2\x80\xac\xe2\x80\xaab\xe2\x81\xa6c\xe2\x81\xa9\xe2\x81\xa7d\xe2\x81\xa8.clp"


def one_line_each(lines):
    """The log, read as Python reads text (UTF-8, a byte of no character as a
    replacement character), splits the Unicode way into this many lines, the
    rule file name's whole in one."""
    def check(path):
        with open(path, "rb") as f:
            got = strip_stamps(f.read().decode("utf-8", errors="replace")).splitlines()
        if len(got) != lines or not any(line.startswith("Error loading |") and line.endswith(".clp|") for line in got):
            return "the log splits into %r" % got
        return None
    return check


def not_loaded(raw, logged):
    shown = "\n\nError loading |%s|\n" % raw.decode("latin-1")
    return Case("a rule file name of %r logs as one line" % raw, GET("prog_name=" + quote(raw)), {},
                status={"current": 66, "earlier": 0}, stdout={"current": HEADER + shown, "earlier": page(shown)},
                log="\n\nError loading |%s|\n\n" % logged,
                files={"KESTRELON.LOG": one_line_each(4)})


CASES += [
    not_loaded(FORGED_NAME, "a%E2%80%A8FORGED%C2%85NEL%C2%9B31m.clp"),
    not_loaded(LETTERS_NAME, "caf\xc3\xa9 \xc3\x85 \xe9%7F%85\xe2%80.clp"),
    not_loaded(REORDERING_NAME, "a%E2%80%AEevil%E2%80%AC%E2%80%AAb%E2%81%A6c%E2%81%A9%E2%81%A7d%E2%81%A8.clp"),
]
