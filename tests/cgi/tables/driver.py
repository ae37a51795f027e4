"""The request driver: control fields, loading, the request facts in their order, the run."""

import sqlite3

from cgicase import (FOOTER, GET, HEADER, NO_PROGRAM_LOG, POST, SHOW_FACTS, Case, both, error_section,
                     facts_listing, page, title_head)
from dbfixture import sqlite_file

RULES = {"rules.clp": SHOW_FACTS}
LEFT_OUT = "Request fact left out: its name is not a plain symbol: %s\n"
# The one log line of a request whose fields were left out: their count and the first.
LEFT_OUT_MANY = "Request facts left out: %d, the first: %s\n"
NOT_PLAIN = "its name is not a plain symbol: "
RESERVED = "its name is reserved or a deftemplate's: "
RAN = {"r.clp": '(defrule r => (printout wclips "ran" crlf))\n'}
# A program of a deftemplate that sets a cookie before its title.
BOOK_SHOP = {"p.clp": '(deftemplate book (slot title))\n'
                      '(defrule r => (MakeCookie "basket" "1") (Title "Shop") (printout wclips "ran" crlf))\n'}
THREE = {"n.clp": """(defrule a (declare (salience 10)) => (printout wclips "a" crlf))
(defrule b (declare (salience 9)) => (printout wclips "b" crlf))
(defrule c (declare (salience 8)) => (printout wclips "c" crlf))
(defrule d (declare (salience 7)) => (printout wclips "d" crlf))
"""}
# Field names with bytes above 0x7F, percent-encoded as a form body carries them.
HIGH_BYTE_NAMES = "prog_name=mod.clp&%80=1&caf%FF=2&%BFx=3&caf%C3%A9=4&%C3%A9t%C3%A9=5"


def get(query, **env):
    return GET(query, **env)


def facts_page(env_facts, *fields):
    return page(facts_listing(*(env_facts + list(fields))))


GET_ENV = ['(REQUEST_METHOD "GET")']


def q(query):
    return ['(REQUEST_METHOD "GET")', '(QUERY_STRING "%s")' % query]


# Rules that write a file of their own and rows of a database in WAL mode, leave
# a table of it open, and close none of them.
WRITTEN_ROWS = 300
ROWS_SCHEMA = "PRAGMA journal_mode = WAL; CREATE TABLE Rows (N INTEGER);"
WRITES_LEFT_OPEN = """(defrule w
  =>
  (open "notes.txt" notes "w")
  (loop-for-count (?i 1 2000) do (printout notes "note " ?i crlf))
  (OpenDatabase "DAO" "rows.db")
  (loop-for-count (?i 1 %d) do (DoSQL 0 (str-cat "INSERT INTO Rows (N) VALUES (" ?i ")")))
  (OpenTable "Rows" 0)
  (printout wclips "wrote" crlf))
""" % WRITTEN_ROWS
OWN_LOG_LEFT_OPEN = """(defrule l
  =>
  (StartLog "rules.txt")
  (loop-for-count (?i 1 500) do (printout log "entry " ?i crlf))
  (printout wclips "logged" crlf))
"""
NOTES = "".join("note %d\n" % i for i in range(1, 2001))


def rows_stored(count):
    def check(path):
        connection = sqlite3.connect(path)
        try:
            whole = connection.execute("PRAGMA integrity_check").fetchone()[0]
            got = [row[0] for row in connection.execute("SELECT N FROM Rows ORDER BY rowid")]
        finally:
            connection.close()
        if whole != "ok":
            return "integrity check: %s" % whole
        return None if got == list(range(1, count + 1)) else "Rows holds %d rows" % len(got)
    return check


CASES = [
    # The fact order: after the initial fact, the environment, cookies, server variables, form fields.
    Case("facts in their fixed order",
         GET("prog_name=rules.clp&x=1", HTTP_COOKIE="a=1; b=xy", HTTP_HOST="example.org",
             CONTENT_LENGTH="7"),
         RULES,
         stdout=facts_page(q("prog_name=rules.clp&x=1") +
                           ['(HTTP_COOKIE "a=1; b=xy")', '(HTTP_HOST "example.org")', '(CONTENT_LENGTH "7")',
                            "(COOKIE_a 1)", "(COOKIE_b xy)"],
                           '(prog_name "rules.clp")', '(x "1")')),
    Case("quote and backslash in a value reach the rules unchanged",
         GET('prog_name=rules.clp&v=say+%22hi%22+%5Cn&e='), RULES,
         stdout=facts_page(q('prog_name=rules.clp&v=say+%22hi%22+%5Cn&e='),
                           '(prog_name "rules.clp")', '(v "say "hi" \\n")', '(e "")')),
    Case("a quote in an environment value is escaped too",
         GET("prog_name=rules.clp", HTTP_USER_AGENT='Agent "X" \\ 1'), RULES,
         stdout=facts_page(q("prog_name=rules.clp") + ['(HTTP_USER_AGENT "Agent "X" \\ 1")'],
                           '(prog_name "rules.clp")')),
    Case("a field name holding a blank is cut at the blank",
         POST("prog_name=rules.clp&first+name=x"), RULES,
         stdout=page(facts_listing('(REQUEST_METHOD "POST")',
                                   '(CONTENT_TYPE "application/x-www-form-urlencoded")',
                                   '(CONTENT_LENGTH "32")', '(prog_name "rules.clp")', '(first "name x")'))),
    Case("server variables with a trailing blank match nothing; HTTPS is asserted once",
         GET("prog_name=rules.clp", HTTPS="on", PATH_INFO="/p", REMOTE_HOST="h"), RULES,
         stdout=facts_page(q("prog_name=rules.clp") + ['(HTTPS "on")', '(PATH_INFO "/p")', '(REMOTE_HOST "h")'],
                           '(prog_name "rules.clp")')),
    # A name is not quoted: with a parenthesis it would be a function call that the
    # engine evaluates while it reads the fact. Such a field is left out, and the
    # request's fields left out are logged in one line.
    Case("a field name holding a function call runs nothing",
         POST("prog_name=r.clp&a(remove%22r.clp%22)=1&b)=2"), RAN,
         stdout=page("ran\n"), files={"r.clp": RAN["r.clp"]},
         log=LEFT_OUT_MANY % (2, NOT_PLAIN + 'a(remove"r.clp")')),
    # Fields whose names the engine would not read as an ordered fact's relation
    # are left out too: the engine's report would stand in the header block. The
    # others are ordinary facts that rules match.
    Case("names of a deftemplate, a reserved word and the initial fact; a duplicate",
         GET("prog_name=m.clp&person=Ada&not=1&x=1&x=1&initial-fact=2"),
         {"m.clp": "(deftemplate person (slot name))\n" + SHOW_FACTS +
                   '(defrule s (x ?v&:(stringp ?v)) => (printout wclips "string " ?v crlf))\n'},
         stdout=page("string 1\n" +
                     facts_listing(*(q("prog_name=m.clp&person=Ada&not=1&x=1&x=1&initial-fact=2") +
                                     ['(prog_name "m.clp")', '(x "1")']))),
         log=LEFT_OUT_MANY % (3, RESERVED + "person")),
    # A name the reader takes for a number, an instance name or a constraint token
    # cannot open a fact (the engine would refuse each with its message, an
    # integer too large to hold adding the reader's warning): left out, and no
    # value runs as a call.
    Case("names that read as a number, an instance name or a constraint token",
         GET("prog_name=r.clp&12=%28remove+r.clp%29&1e999=1&-9223372036854775809=1&[x]=1&:=1"), RAN,
         stdout=page("ran\n"), files={"r.clp": RAN["r.clp"]}, log=LEFT_OUT_MANY % (5, NOT_PLAIN + "12")),
    # The header block stays whole: the cookie texts of the fields and of the
    # rules, then the title's blank line, no engine report among them.
    Case("fields named after reserved words, the initial fact and a deftemplate leave the header block whole",
         GET("prog_name=p.clp&COOKIE_sid=42&not=1&or=2&initial-fact=y&book=x"), BOOK_SHOP,
         stdout=HEADER + "Set-Cookie: sid=42; \nSet-Cookie: basket=1; " + title_head("Shop") + "ran\n" + FOOTER,
         log=LEFT_OUT_MANY % (4, RESERVED + "not")),
    # A template fact of the fact dump comes back as a field named after its
    # template, its printed slots as the value.
    Case("a template fact of the fact dump posted back leaves the header block whole",
         POST("prog_name=p.clp&book=%28title+%60Dune%60%29+QRXHF"), BOOK_SHOP,
         stdout=HEADER + "Set-Cookie: basket=1; " + title_head("Shop") + "ran\n" + FOOTER,
         log="Request fact left out: " + RESERVED + "book\n"),
    Case("a cookie whose fact names a deftemplate is left out",
         GET("prog_name=p.clp", HTTP_COOKIE="book=1; a=2"), dict(BOOK_SHOP, **{"p.clp": BOOK_SHOP["p.clp"].replace(
             "(deftemplate book", "(deftemplate COOKIE_book")}),
         stdout=HEADER + "Set-Cookie: basket=1; " + title_head("Shop") + "ran\n" + FOOTER,
         log="Request fact left out: " + RESERVED + "COOKIE_book\n"),
    # Only a server variable fact that repeats an asserted environment fact is
    # dropped; one that was left out is left out (and counted) once more.
    Case("a server variable named like a deftemplate is left out twice",
         GET("prog_name=t.clp", HTTP_HOST="h"), {"t.clp": "(deftemplate HTTP_HOST (slot v))\n" + SHOW_FACTS},
         stdout=page(facts_listing(*(q("prog_name=t.clp") + ['(prog_name "t.clp")']))),
         log=LEFT_OUT_MANY % (2, RESERVED + "HTTP_HOST")),
    Case("a refused environment fact repeats no server variable that was asserted",
         GET("prog_name=t.clp", HTTP_HOST="h", X="1"), {"t.clp": "(deftemplate X (slot v))\n" + SHOW_FACTS},
         stdout=page(facts_listing(*(q("prog_name=t.clp") + ['(HTTP_HOST "h")', '(prog_name "t.clp")']))),
         log="Request fact left out: " + RESERVED + "X\n"),
    Case("a server variable left out of the environment facts is left out and logged again",
         GET("prog_name=mod.clp", HTTP_USER_AGENT="a\bb", HTTP_HOST="h"),
         {"mod.clp": "(defmodule MAIN (export ?ALL))\n(defmodule OTHER (import MAIN ?ALL))\n" +
                     SHOW_FACTS.replace("defrule show", "defrule MAIN::show")},
         stdout=facts_page(q("prog_name=mod.clp") + ['(HTTP_HOST "h")'], '(prog_name "mod.clp")'),
         log=LEFT_OUT_MANY % (2, "its value holds a backspace: HTTP_USER_AGENT")),
    Case("a program of several modules leaves out a field named after its deftemplate or a reserved word",
         GET("prog_name=mod.clp&book=1&not=2&x=3"),
         {"mod.clp": "(defmodule MAIN (export ?ALL))\n(deftemplate MAIN::book (slot t))\n"
                     "(defmodule OTHER (import MAIN ?ALL))\n" +
                     SHOW_FACTS.replace("defrule show", "defrule MAIN::show")},
         stdout=facts_page(q("prog_name=mod.clp&book=1&not=2&x=3"), '(prog_name "mod.clp")', '(x "3")'),
         log=LEFT_OUT_MANY % (2, RESERVED + "book")),
    # The engine's reader begins no word with a byte of 0x80 to 0xBF (the later
    # bytes of a UTF-8 character) and takes none of 0xF8 to 0xFF: such a name is
    # left out, and the header block stays whole also in a program of several
    # modules, where each fact is read from its text. UTF-8 letters are a name.
    Case("names the reader refuses for their bytes above 0x7F are left out, UTF-8 names kept",
         POST(HIGH_BYTE_NAMES),
         {"mod.clp": "(defmodule MAIN (export ?ALL))\n(defmodule REPORT (import MAIN ?ALL))\n"
                     '(defrule MAIN::r => (MakeCookie "a" "b") (Title "T"))\n' +
                     SHOW_FACTS.replace("defrule show", "defrule MAIN::show")},
         stdout=HEADER + "Set-Cookie: a=b; " + title_head("T") + facts_listing(
             '(REQUEST_METHOD "POST")', '(CONTENT_TYPE "application/x-www-form-urlencoded")',
             '(CONTENT_LENGTH "%d")' % len(HIGH_BYTE_NAMES), '(prog_name "mod.clp")', '(caf\xc3\xa9 "4")',
             '(\xc3\xa9t\xc3\xa9 "5")') + FOOTER,
         log=LEFT_OUT_MANY % (3, NOT_PLAIN + "%80")),
    # The reader refuses a relation holding the module separator.
    Case("names holding the module separator are left out",
         GET("prog_name=rules.clp&a::b=1&MAIN::x=2&::=3&a:b=4"), RULES,
         stdout=facts_page(q("prog_name=rules.clp&a::b=1&MAIN::x=2&::=3&a:b=4"), '(prog_name "rules.clp")',
                           '(a:b "4")'),
         log=LEFT_OUT_MANY % (3, RESERVED + "a::b")),
    Case("a program of several modules gets the same facts",
         GET("prog_name=mod.clp&x=1"),
         {"mod.clp": "(defmodule MAIN (export ?ALL))\n(defmodule OTHER (import MAIN ?ALL))\n" +
                     SHOW_FACTS.replace("defrule show", "defrule MAIN::show")},
         stdout=facts_page(q("prog_name=mod.clp&x=1"), '(prog_name "mod.clp")', '(x "1")')),
    # Cookies of the request: runs of letters and digits, unquoted.
    Case("cookie forms", GET("prog_name=rules.clp", HTTP_COOKIE="user_id=42"), RULES,
         stdout=facts_page(q("prog_name=rules.clp") + ['(HTTP_COOKIE "user_id=42")', "(COOKIE_user id)",
                                                         "(COOKIE_42)"], '(prog_name "rules.clp")')),
    Case("cookie with a trailing separator", GET("prog_name=rules.clp", HTTP_COOKIE="a=1; "), RULES,
         stdout=facts_page(q("prog_name=rules.clp") + ['(HTTP_COOKIE "a=1; ")', "(COOKIE_a 1)", "(COOKIE_)"],
                           '(prog_name "rules.clp")')),
    Case("cookie without a value", GET("prog_name=rules.clp", HTTP_COOKIE="a"), RULES,
         stdout=facts_page(q("prog_name=rules.clp") + ['(HTTP_COOKIE "a")', "(COOKIE_a)"],
                           '(prog_name "rules.clp")')),
    Case("empty cookie header", GET("prog_name=rules.clp", HTTP_COOKIE=""), RULES,
         stdout=facts_page(q("prog_name=rules.clp") + ['(HTTP_COOKIE "")', "(COOKIE_)"],
                           '(prog_name "rules.clp")')),
    # Form fields named COOKIE_ write header texts before any rule output.
    Case("a COOKIE_ field writes its header text", GET("prog_name=r.clp&COOKIE_sid=42"), RAN,
         stdout=HEADER + "Set-Cookie: sid=42; \nran\n" + FOOTER),
    Case("each cookie text stands on a header line of its own",
         GET("prog_name=r.clp&COOKIE_a=1&COOKIE_b=2"), RAN,
         stdout=HEADER + "Set-Cookie: a=1; \nSet-Cookie: b=2; \nran\n" + FOOTER),
    Case("line ends in a cookie value cannot forge header lines",
         GET("prog_name=r.clp&COOKIE_b=x%0D%0ASet-Cookie:+evil=1%0A%0A<b>"), RAN,
         stdout=HEADER + "Set-Cookie: b=x%0D%0ASet-Cookie: evil=1%0A%0A<b>; \nran\n" + FOOTER),
    Case("a quote in a COOKIE_ name becomes a percent sign in the header",
         POST('prog_name=r.clp&COOKIE_a%22b=1'), RAN,
         stdout=HEADER + "Set-Cookie: a%b=1; \nran\n" + FOOTER, log=LEFT_OUT % 'COOKIE_a"b'),
    Case("a lower-case cookie_ field writes no header", GET("prog_name=r.clp&cookie_sid=42"), RAN,
         stdout=page("ran\n")),
    # A missing program.
    Case("no prog_name: the error page and status 0", GET("x=1"), RAN,
         stdout=both(lambda b: HEADER + error_section("\n\nNo program specified.", build=b) +
                     ("" if b == "current" else FOOTER)),
         log=NO_PROGRAM_LOG),
    Case("no prog_name with suppress_errors: only the header line", GET("x=1&suppress_errors=1"), RAN,
         stdout={"current": HEADER, "earlier": page("")}, log="No program found\n"),
    Case("earlier build's error page names the HTTP_EMAIL contact, escaped", GET("x=1", HTTP_EMAIL="ops@x.org<b>"),
         RAN, builds="earlier",
         stdout=page(error_section("\n\nNo program specified.", build="earlier", contact="ops@x.org&lt;b&gt;"))),
    # A rule file that cannot be loaded.
    Case("missing rule file: its name, status 66, also with suppress_errors",
         GET("prog_name=missing.clp&suppress_errors=1"), RAN,
         status={"current": 66, "earlier": 0},
         stdout={"current": HEADER + "\n\nError loading |missing.clp|\n",
                 "earlier": page("\n\nError loading |missing.clp|\n")},
         log="\n\nError loading |missing.clp|\n\n"),
    Case("empty prog_name is still a file name", GET("prog_name="), RAN, status={"current": 66, "earlier": 0},
         stdout={"current": HEADER + "\n\nError loading ||\n", "earlier": page("\n\nError loading ||\n")}),
    Case("a directory is a rule file that cannot be opened", GET("prog_name=rules.clp"),
         {"rules.clp/r.clp": RAN["r.clp"]}, status={"current": 66, "earlier": 0},
         stdout={"current": HEADER + "\n\nError loading |rules.clp|\n",
                 "earlier": page("\n\nError loading |rules.clp|\n")},
         log="\n\nError loading |rules.clp|\n\n"),
    Case("a file name with markup is escaped in the page and kept in the log",
         GET('prog_name=<script>"x%25s".clp'), RAN, status={"current": 66, "earlier": 0},
         stdout={"current": HEADER + "\n\nError loading |&lt;script&gt;&quot;x%s&quot;.clp|\n",
                 "earlier": page("\n\nError loading |&lt;script&gt;&quot;x%s&quot;.clp|\n")},
         log='\n\nError loading |<script>"x%s".clp|\n\n'),
    Case("the last prog_name wins", GET("prog_name=missing.clp&prog_name=r.clp"), RAN, stdout=page("ran\n")),
    Case("a construct with a syntax error; the others still run",
         GET("prog_name=s.clp"),
         {"s.clp": '(defrule broken => (undefined-function 1))\n(defrule r => (printout wclips "ran" crlf))\n'},
         stdout_re=r"^Content-Type: text/html\n\n\[EXPRNPSR3\] Missing function declaration for undefined-function"
                   r".*ERROR:.*\nran\n\n</BODY>\n</HTML>\n$"),
    # The firing limit.
    Case("num_rules 2 fires two rules", GET("prog_name=n.clp&num_rules=2"), THREE, stdout=page("a\nb\n")),
    Case("num_rules -3 fires without limit", GET("prog_name=n.clp&num_rules=-3"), THREE,
         stdout=page("a\nb\nc\nd\n")),
    Case("num_rules 0 fires none", GET("prog_name=n.clp&num_rules=0"), THREE,
         stdout=page("rule firing limit reached\n")),
    Case("num_rules not a number fires none", GET("prog_name=n.clp&num_rules=many"), THREE,
         stdout=page("rule firing limit reached\n")),
    Case("num_rules beyond any integer fires without limit",
         GET("prog_name=n.clp&num_rules=99999999999999999999"), THREE, stdout=page("a\nb\nc\nd\n")),
    Case("num_rules below any integer fires without limit",
         GET("prog_name=n.clp&num_rules=-99999999999999999999"), THREE, stdout=page("a\nb\nc\nd\n")),
    # Tracing.
    Case("Testing traces the freed fields and the end of the request",
         GET("prog_name=r.clp&x=1", Testing="1"), RAN, stdout=page("ran\n"),
         log="\nLISTNAME IS\n\nLISTNAME IS\nabout to add router  StartCLIPS\n\n"),
    Case("earlier build: the trace file test.txt", GET("prog_name=r.clp&x=1"), RAN, builds="earlier",
         stdout=page("ran\n"),
         files={"test.txt": "0 in StartCLIPS\n0 creating db workspace\n\n0 in runRequest\n0 created entry\n0 created entry\n"
                            "0 in GenericCLIPS\n0 loaded program\n0 asserted facts\n0 ran rules\n"}),
    Case("current build writes no test.txt", GET("prog_name=r.clp&x=1"), RAN, builds="current",
         stdout=page("ran\n"), files={"test.txt": None}),
    Case("earlier build: log_file names the site's log and switches tracing on",
         GET("prog_name=r.clp&log_file=site.log"), dict(RAN, **{"site.log": ""}), builds="earlier",
         stdout=page("ran\n"), log="\nLISTNAME IS\n\nLISTNAME IS\nabout to add router  StartCLIPS\n\n",
         log_name="site.log"),
    Case("earlier build: a log_file that is not a .log file is not honoured",
         GET("x=1&log_file=r.clp"), RAN, builds="earlier",
         files={"r.clp": RAN["r.clp"]}, log=NO_PROGRAM_LOG),
    Case("at the end every file and database the rules left open is written whole and closed",
         GET("prog_name=w.clp"), {"w.clp": WRITES_LEFT_OPEN, "rows.db": sqlite_file(ROWS_SCHEMA)},
         stdout=page("wrote\n"), files={"notes.txt": NOTES, "rows.db": rows_stored(WRITTEN_ROWS),
                                          "rows.db-wal": None, "rows.db-journal": None}),
    Case("earlier build: at the end the rules' own log holds every line written to it",
         GET("prog_name=l.clp"), {"l.clp": OWN_LOG_LEFT_OPEN}, builds="earlier", stdout=page("logged\n"),
         files={"rules.txt": "".join("entry %d\n" % i for i in range(1, 501))}),
]
