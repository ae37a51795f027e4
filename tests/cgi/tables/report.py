"""The error page and the log file."""

import os

from cgicase import (FOOTER, GET, HEADER, NO_PROGRAM_LINES, NO_PROGRAM_LOG, NO_PROGRAM_TRACE, Case, both,
                     error_section, linked_to, made_fifo, made_fifo_with_reader, made_read_only, page,
                     reader_got_nothing, still_fifo, title_head)

RAN = {"r.clp": '(defrule r => (printout wclips "ran" crlf))\n'}
# ReportErrors with no argument is a report after the title in the current build.
LATE = {"late.clp": '(defrule r => (Title "t") (ReportErrors))\n'}
TRACED_END = "\nLISTNAME IS\nabout to add router  StartCLIPS\n\n"
REPORT_LOG = ("err_msg called with Only parameter is the status of the error flag.\n"
              "Only parameter is the status of the error flag.\n")


def stamped(path):
    """Every line of the earlier build's log starts with its local time."""
    import re
    with open(path, encoding="latin-1") as f:
        first = f.readline()
    if not re.match(r"^[A-Z][a-z]+ \d\d, \d{4} at \d\d:\d\d:\d\d, No program found\n$", first):
        return "first line %r has no time stamp" % first
    return None


def stopped_at_50000(path):
    with open(path, encoding="latin-1") as f:
        lines = f.read().split("\n")
    if len(lines) != 50001 or lines[-1] != "wr_log called 50000 times, quitting":
        return "%d lines, last %r" % (len(lines), lines[-1])
    return None


# A log that has reached a file size limit: every line after is refused at once.
FULL_LOG = "x" * 4096
# The page of a request without prog_name, whatever becomes of its log lines.
NO_PROGRAM_PAGE = both(lambda b: HEADER + error_section("\n\nNo program specified.", build=b) +
                       ("" if b == "current" else FOOTER))


def still_link_to(target):
    return lambda path: None if os.path.islink(path) and os.readlink(path) == target else "is no link to " + target


def locked_folder(path):
    """A fixture: the case's folder made one that no file can be made in (binding only on a
    program that runs as another user)."""
    os.chmod(os.path.dirname(path), 0o555)

CASES = [
    Case("a report after the title writes no header and no title", GET("prog_name=late.clp"), LATE,
         builds="current", status=405,
         stdout=HEADER + title_head("t") + error_section("Only parameter is the status of the error flag.",
                                                        before_title=False),
         log=REPORT_LOG),
    Case("suppress_errors: no sign in the page or the log, the exit stays",
         GET("prog_name=late.clp&suppress_errors=2"), LATE, builds="current", status=405,
         stdout=HEADER + title_head("t"), log="", files={"KESTRELON.LOG": None}),
    Case("a log at a file size limit: its lines on standard error; the request ends as it would", GET("x=1"),
         {**RAN, "KESTRELON.LOG": FULL_LOG}, stdout=NO_PROGRAM_PAGE, stderr=NO_PROGRAM_LOG,
         log=FULL_LOG, limits={"RLIMIT_FSIZE": len(FULL_LOG)}),
    # HTTP_LOG names a log file that the site has made beside the program; the
    # earlier build takes it at its first log line and traces from then on.
    Case("HTTP_LOG names the site's log file", GET("x=1", HTTP_LOG="site.log"),
         dict(RAN, **{"site.log": "a line of the site's\n"}),
         log={"current": "a line of the site's\n" + NO_PROGRAM_LOG,
              "earlier": "a line of the site's\n" + NO_PROGRAM_LOG + TRACED_END},
         log_name="site.log", files={"KESTRELON.LOG": None}),
    Case("HTTP_LOG ending in .LOG in capitals is honoured", GET("x=1", HTTP_LOG="SITE.LOG"),
         dict(RAN, **{"SITE.LOG": ""}),
         log={"current": NO_PROGRAM_LOG, "earlier": NO_PROGRAM_LOG + TRACED_END}, log_name="SITE.LOG"),
    Case("HTTP_LOG that is not a .log file is not honoured", GET("x=1", HTTP_LOG="r.clp"), RAN,
         log=NO_PROGRAM_LOG, files={"r.clp": RAN["r.clp"]}),
    Case("a visitor's HTTP_LOG creates no file: the line lands in KESTRELON.LOG", GET("x=1", HTTP_LOG="mine.log"),
         RAN, log=NO_PROGRAM_LOG, files={"mine.log": None}),
    # What a server passes when its configuration blanks a visitor's Log: header.
    Case("an empty HTTP_LOG names no log: the lines land in KESTRELON.LOG, untraced", GET("x=1", HTTP_LOG=""),
         RAN, log=NO_PROGRAM_LOG),
    Case("a log that cannot be opened (a directory): its lines on standard error, none in the page",
         GET("x=1"), dict(RAN, **{"KESTRELON.LOG/keep": ""}), stdout=NO_PROGRAM_PAGE, stderr=NO_PROGRAM_LOG,
         files={"KESTRELON.LOG/keep": ""}),
    Case("earlier build: every log line starts with the time", GET("x=1"), RAN, builds="earlier",
         files={"KESTRELON.LOG": stamped}),
    Case("earlier build: HTTP_LOG is not taken before a first log line", GET("prog_name=r.clp&x=1", HTTP_LOG="t.log"),
         dict(RAN, **{"t.log": ""}), builds="earlier", stdout=page("ran\n"), files={"t.log": "", "KESTRELON.LOG": None}),
    Case("earlier build: the log stops the process after 50000 lines",
         GET("prog_name=many.clp"),
         {"many.clp": '(defrule r => (Title "t") (loop-for-count 50010 (background "x")))\n'},
         builds="earlier", status=1, files={"KESTRELON.LOG": stopped_at_50000}),
]

# The default log and the earlier build's trace file are opened as an append
# opens a file: a link is followed, and a name of no file is made, through a link
# too. A FIFO or any other file that is no regular one is neither waited on nor
# written; a line that no file takes goes to standard error, never into the page.
CASES += [
    Case("a link at KESTRELON.LOG: the lines land in the file it names", GET("x=1"),
         {"KESTRELON.LOG": linked_to("logs/site.txt"), "logs/site.txt": "a line of the site's\n"},
         stdout=NO_PROGRAM_PAGE, stderr="", log="a line of the site's\n" + NO_PROGRAM_LOG, log_name="logs/site.txt",
         files={"KESTRELON.LOG": still_link_to("logs/site.txt")}),
    Case("a link at KESTRELON.LOG to no file: the file it names is made", GET("x=1"),
         {"KESTRELON.LOG": linked_to("made.txt")}, stdout=NO_PROGRAM_PAGE, stderr="", log=NO_PROGRAM_LOG,
         log_name="made.txt"),
    Case("a FIFO at KESTRELON.LOG: the request answers at once, the lines on standard error", GET("x=1"),
         {"KESTRELON.LOG": made_fifo}, stdout=NO_PROGRAM_PAGE, stderr=NO_PROGRAM_LOG,
         files={"KESTRELON.LOG": still_fifo}),
    Case("a FIFO at KESTRELON.LOG that a reader holds: it gets nothing, the lines on standard error", GET("x=1"),
         {"KESTRELON.LOG": made_fifo_with_reader}, stdout=NO_PROGRAM_PAGE, stderr=NO_PROGRAM_LOG,
         after=reader_got_nothing),
    Case("a folder the process may not write: the lines on standard error, none in the page", GET("x=1"),
         {"r.clp": RAN["r.clp"], "zz": locked_folder}, stdout=NO_PROGRAM_PAGE, stderr=NO_PROGRAM_LINES,
         files={"KESTRELON.LOG": None}, user="nobody"),
    Case("earlier build: a link at test.txt: the trace lines land in the file it names", GET("x=1"),
         {"test.txt": linked_to("trace/t.txt"), "trace/t.txt": ""}, builds="earlier", stdout=NO_PROGRAM_PAGE,
         stderr="", log=NO_PROGRAM_LOG, files={"trace/t.txt": "".join(NO_PROGRAM_TRACE)}),
    Case("earlier build: a FIFO at test.txt: the request answers at once, the trace lines on standard error",
         GET("x=1"), {"test.txt": made_fifo}, builds="earlier", stdout=NO_PROGRAM_PAGE,
         stderr="".join(NO_PROGRAM_TRACE), log=NO_PROGRAM_LOG, files={"test.txt": still_fifo}),
]
# A site's log that exists but that the process may not write is not taken, as
# an unusable name is not: the lines land in KESTRELON.LOG. One taken that then
# refuses a line (here a file size limit) gives the line to standard error.
CASES += [
    Case("HTTP_LOG naming a log the process may not write: the lines land in KESTRELON.LOG",
         GET("x=1", HTTP_LOG="site.log"), {"site.log": made_read_only("")}, stdout=NO_PROGRAM_PAGE, stderr="",
         log=NO_PROGRAM_LOG, files={"site.log": ""}, user="nobody"),
    Case("earlier build: log_file naming a log the process may not write: the lines land in KESTRELON.LOG",
         GET("x=1&log_file=site.log"), {"site.log": made_read_only("")}, builds="earlier", stderr="",
         log=NO_PROGRAM_LOG, files={"site.log": ""}, user="nobody"),
    Case("a site's log at a file size limit: its lines on standard error, none in KESTRELON.LOG",
         GET("x=1", HTTP_LOG="site.log"), {"site.log": FULL_LOG}, stdout=NO_PROGRAM_PAGE,
         stderr={"current": NO_PROGRAM_LOG, "earlier": NO_PROGRAM_LOG + TRACED_END}, log=FULL_LOG,
         log_name="site.log", files={"KESTRELON.LOG": None}, limits={"RLIMIT_FSIZE": len(FULL_LOG)}),
]
