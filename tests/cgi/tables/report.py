"""The error page and the log file."""

from cgicase import FOOTER, GET, HEADER, NO_PROGRAM_LOG, Case, both, error_section, page, title_head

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

CASES = [
    Case("a report after the title writes no header and no title", GET("prog_name=late.clp"), LATE,
         builds="current", status=405,
         stdout=HEADER + title_head("t") + error_section("Only parameter is the status of the error flag.",
                                                        before_title=False),
         log=REPORT_LOG),
    Case("suppress_errors: no sign in the page or the log, the exit stays",
         GET("prog_name=late.clp&suppress_errors=2"), LATE, builds="current", status=405,
         stdout=HEADER + title_head("t"), log="", files={"KESTRELON.LOG": None}),
    Case("a log at a file size limit loses its lines; the request ends as it would", GET("x=1"),
         {**RAN, "KESTRELON.LOG": FULL_LOG},
         stdout=both(lambda b: HEADER + error_section("\n\nNo program specified.", build=b) +
                     ("" if b == "current" else FOOTER)),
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
    Case("a log that cannot be opened loses its lines silently",
         GET("x=1"), dict(RAN, **{"KESTRELON.LOG/keep": ""}),
         stdout=both(lambda b: HEADER + error_section("\n\nNo program specified.", build=b) +
                     ("" if b == "current" else FOOTER)),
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
