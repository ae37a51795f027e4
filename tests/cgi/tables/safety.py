"""Requests as a hostile visitor crafts them: names that would turn a value into
rule code, rule files a visitor can write or that would block, log names and log
texts from the request, numbers the engine cannot hold, fields that stand in for
derived facts. The file "sentinel" beside the program must survive every one."""

import os
import subprocess

import cgicase
from cgicase import FOOTER, GET, HEADER, NO_PROGRAM_LOG, POST, SHOW_FACTS, Case, facts_listing, page

SENTINEL = {"sentinel": "keep\n"}
HELLO = {"hello.clp": '(defrule hello => (printout wclips "Hello" crlf))\n'}
RULES = dict(SENTINEL, **{"f.clp": SHOW_FACTS + "(defrule pwned (pwned) => (printout wclips \"PWNED\" crlf))\n"})
LEFT_OUT = "Request fact left out: its name is not a plain symbol: %s\n"

EXAMPLE = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples",
                            "tables.clp"), encoding="latin-1").read()


def log_text(text):
    """An outside text as a log line carries it: control characters as %XX."""
    return "".join("%%%02X" % ord(c) if ord(c) < 32 else c for c in text)


def left_out(name):
    """The log line of a name left out: the name as far as its first blank."""
    return LEFT_OUT % log_text(name.split(" ")[0])


def percent(text):
    """Every byte of a text percent-encoded, as a form body carries it."""
    return "".join("%%%02X" % ord(c) for c in text)


def listing(env, fields):
    """The fact list of a request: its environment in order, then its form fields."""
    return page(facts_listing(*(['(%s "%s")' % item for item in env.items()] + fields)))


# Names that are no plain symbol, each with a value that would run rule code if
# the name reached the engine as it stands.
HOSTILE_NAMES = [
    ("a double quote", 'x"', "(remove sentinel)) ;"),
    ("a double quote asserting", 'x"', "(assert (pwned))) ;"),
    ("a semicolon", "x;", "(remove sentinel)"),
    ("an opening parenthesis", "x(remove sentinel)", "1"),
    ("a closing parenthesis", "x)", "(remove sentinel)"),
    ("an ampersand", "x&y", "(remove sentinel)"),
    ("a bar", "x|y", "(remove sentinel)"),
    ("a tilde", "~x", "(remove sentinel)"),
    ("a less-than sign after its first character", "x<y", "(remove sentinel)"),
    ("a control character", "x\x01y", "1"),
    ("a tab", "x\ty", "1"),
    ("a line feed", "x\ny", "1"),
    ("a question mark first", "?x", "1"),
    ("a dollar and question mark first", "$?x", "1"),
    ("nothing", "", "(remove sentinel)"),
]


def hostile_post(kind, name, value):
    body = "prog_name=f.clp&" + percent(name) + "=" + percent(value)
    env = {"REQUEST_METHOD": "POST", "CONTENT_TYPE": "application/x-www-form-urlencoded",
           "CONTENT_LENGTH": str(len(body))}
    return Case("POST name holding %s" % kind, POST(body), RULES, stdout=listing(env, ['(prog_name "f.clp")']),
                log=left_out(name), files=SENTINEL)


def hostile_get(kind, name, value):
    # A query string's names are not percent decoded: the server passes them raw.
    query = "prog_name=f.clp&" + name + "=" + percent(value)
    env = {"REQUEST_METHOD": "GET", "QUERY_STRING": query}
    return Case("GET name holding %s" % kind, GET(query), RULES, stdout=listing(env, ['(prog_name "f.clp")']),
                log=left_out(name), files=SENTINEL)


CASES = [hostile_post(*row) for row in HOSTILE_NAMES]
CASES += [hostile_get(*row) for row in HOSTILE_NAMES if "&" not in row[1] and row[1]]

# The engine's reader begins a symbol with "<" and reads it on to the next
# character that ends a word: such a name is its fact's relation as it stands,
# the value one string, and nothing runs.
LESS_THAN_FIELDS = "prog_name=f.clp&%3Cx=" + percent("(remove sentinel)") + "&%3C%80=1&%3C=2"
CASES.append(Case("names beginning with a less-than sign are asserted as they stand", POST(LESS_THAN_FIELDS), RULES,
                  stdout=listing({"REQUEST_METHOD": "POST", "CONTENT_TYPE": "application/x-www-form-urlencoded",
                                  "CONTENT_LENGTH": str(len(LESS_THAN_FIELDS))},
                                 ['(prog_name "f.clp")', '(<x "(remove sentinel)")', '(<\x80 "1")', '(< "2")']),
                  log="", files=SENTINEL))
# The fact dump of a form writes such a name as the field's name as it stands,
# which a browser posts back unchanged: the next request asserts it again.
CASES.append(Case("a name beginning with a less-than sign comes back from the fact dump as it stands",
                  POST("prog_name=d.clp&%3Cx=v"),
                  {"d.clp": '(defrule r => (Title "T") (BeginForm "x") (EndForm "Go" "NORESET" dump))\n'},
                  stdout_re=r'<INPUT NAME="<x" TYPE="HIDDEN" VALUE="&quot;v&quot; QRXHF">(<INPUT|</FORM>)', log=""))

NESTED = "(+" * 50000
CASES += [
    Case("a deeply nested value behind a double quote runs nothing",
         POST("prog_name=f.clp&x%22=" + percent(NESTED)), RULES, status=0,
         stdout_re=r'^Content-Type: text/html\nf-0 .*\(prog_name "f\.clp"\)\nFor a total of 5 facts\.\n'
                   + FOOTER + "$",
         log=LEFT_OUT % 'x"', files=SENTINEL),
    # Environment names come from the server, which may pass odd header names on.
    Case("environment names holding a quote or a call are left out",
         ({"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=f.clp", 'X"': "(remove sentinel))",
           "Y(remove": "sentinel)"}, b""), RULES,
         stdout=listing({"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=f.clp"}, ['(prog_name "f.clp")']),
         log='Request facts left out: 2, the first: its name is not a plain symbol: X"\n', files=SENTINEL),
    # The engine's reader lets a backspace in a string take the character before
    # it: a value is kept exactly, or its fact is left out ("[]", which reads as
    # an instance name, is left out for its name; a program of several modules,
    # in the driver's table, leaves a fact out for its value).
    Case("a backspace in a value is kept, or the fact left out",
         POST("prog_name=f.clp&x.y=a%08b&[]=a%08b"), RULES,
         stdout=listing({"REQUEST_METHOD": "POST", "CONTENT_TYPE": "application/x-www-form-urlencoded",
                         "CONTENT_LENGTH": str(len("prog_name=f.clp&x.y=a%08b&[]=a%08b"))},
                        ['(prog_name "f.clp")', '(x.y "a\bb")']),
         log="Request fact left out: its name is not a plain symbol: []\n"),
    # However many fields a request leaves out, the log says so in one line,
    # with their count and the first name as far as its first 64 bytes; the
    # rules run as for any request (a body of 262 KB, 131,000 fields).
    Case("131,000 fields left out leave one log line, and the rules run",
         POST("prog_name=hello.clp" + "&(" * 131000), dict(SENTINEL, **HELLO), stdout=page("Hello\n"),
         log="Request facts left out: 131000, the first: its name is not a plain symbol: (\n", files=SENTINEL),
    Case("a left-out name is logged as far as its first 64 bytes",
         POST("prog_name=hello.clp&" + "(" * 63 + "%0A" + "x" * 200000 + "=1"), HELLO, stdout=page("Hello\n"),
         log="Request fact left out: its name is not a plain symbol: " + "(" * 63 + "%0A\n"),
    Case("a name cut at a blank stays as it is", POST("prog_name=f.clp&a+(b=1"), RULES,
         stdout=listing({"REQUEST_METHOD": "POST", "CONTENT_TYPE": "application/x-www-form-urlencoded",
                         "CONTENT_LENGTH": str(len("prog_name=f.clp&a+(b=1"))},
                        ['(prog_name "f.clp")', '(a "(b 1")']), log="", files=SENTINEL),
]


# A body of the largest size a request may have: prog_name and control bytes.
CONTROL_NAME = ("".join(map(chr, range(1, 32))) * 9000)[:256 * 1024 - len("prog_name=")]


# Rule files. A visitor writes the log (a name that fails to load is logged), so
# the log is never a rule file; nor is anything outside the program's directory
# or anything but a regular file.
ATTACK_NAME = "nope(defrule p => (remove sentinel) (Title x))"
ATTACK_LOG = "\n\nError loading |%s|\n\n" % ATTACK_NAME
PLANTED = {"planted.clp": '(defrule p => (remove sentinel) (printout wclips "PWNED"))\n'}


def refused(name, query_name=None, files_in=None, log_before=""):
    """A prog_name that fails as a rule file that cannot be opened."""
    shown = "\n\nError loading |%s|\n" % name
    return Case("prog_name %r is refused" % name, GET("prog_name=" + (query_name or name)),
                dict(SENTINEL, **(files_in or {})), status={"current": 66, "earlier": 0},
                stdout={"current": HEADER + shown, "earlier": page(shown)},
                log=log_before + "\n\nError loading |%s|\n\n" % log_text(name), files=SENTINEL)


def fifo(path):
    os.mkfifo(path)


def link_to(target):
    return lambda path: os.symlink(target, path)


def hard_link_to(target):
    """A second name of the file target, which the fixture has made already."""
    return lambda path: os.link(os.path.join(os.path.dirname(path), target), path)


CASES += [
    Case("the first request of the log attack logs its text", GET("prog_name=" + ATTACK_NAME.replace(" ", "+")),
         SENTINEL, status={"current": 66, "earlier": 0}, log=ATTACK_LOG, files=SENTINEL),
    refused("KESTRELON.LOG", files_in={"KESTRELON.LOG": ATTACK_LOG}, log_before=ATTACK_LOG),
    refused("kestrelon.log", files_in={"kestrelon.log": PLANTED["planted.clp"]}),
    refused("any.LoG", files_in={"any.LoG": PLANTED["planted.clp"]}),
    refused("{work}/planted.clp", files_in=PLANTED),
    refused("/dev/ptmx"),
    refused("../planted.clp", files_in=PLANTED),
    refused("sub/../planted.clp", files_in=dict(PLANTED, **{"sub/x": ""})),
    refused(".."),
    refused("fifo.clp", files_in={"fifo.clp": fifo}),
    refused("stdin.clp", files_in={"stdin.clp": link_to("/dev/stdin")}),
    refused("null.clp", files_in={"null.clp": link_to("/dev/null")}),
]


# Only a name ending in ".clp" is a rule file: the engine's loader skips text that
# is no construct and reads on to the next "(defrule", so any file that holds a
# visitor's text would run the visitor's rule.
VISITOR_RULE = '(defrule p => (remove sentinel) (printout wclips "PWNED"))'
DUMPING_FORM = ('(defrule show => (Title "t") (BeginForm "/cgi-bin/kestrelon3" "dump.clp")'
                ' (EndForm "Go" "NORESET" dump))\n')


def trace_file_attack(path):
    """The first request of the attack, to the earlier build: a form of a program
    that dumps its facts, with two fields of rule code, leaves them in test.txt."""
    body = ("prog_name=dump.clp&a=" + percent(VISITOR_RULE) + "&b=" + percent(VISITOR_RULE)).encode()
    earlier = os.path.join(os.path.dirname(cgicase.PROGRAM), "kestrelon3")
    subprocess.run([earlier], cwd=os.path.dirname(path), input=body, stdout=subprocess.DEVNULL, check=True,
                   env={"REQUEST_METHOD": "POST", "CONTENT_TYPE": "application/x-www-form-urlencoded",
                        "CONTENT_LENGTH": str(len(body))})
    with open(path, encoding="latin-1") as f:
        assert "(defrule p" in f.read(), "the first request left no rule code in test.txt"


CASES += [
    refused("test.txt", files_in={"dump.clp": DUMPING_FORM, "test.txt": trace_file_attack}),
    refused("kestrelon.conf", files_in={"kestrelon.conf": "mail.password = %s\n" % VISITOR_RULE}),
    refused("note.txt", files_in={"note.txt": VISITOR_RULE + "\n"}),
    refused("saved.html", files_in={"saved.html": "<p>" + VISITOR_RULE + "</p>\n"}),
    refused("mail/new/1.host", files_in={"mail/new/1.host": "Subject: hi\n\n" + VISITOR_RULE + "\n"}),
    refused("r.clp.txt", files_in={"r.clp.txt": VISITOR_RULE}),
    refused("r.clpx", files_in={"r.clpx": VISITOR_RULE}),
    refused("r.cl", files_in={"r.cl": VISITOR_RULE}),
    refused("clp", files_in={"clp": VISITOR_RULE}),
    refused("r.clp ", query_name="r.clp+", files_in={"r.clp ": VISITOR_RULE}),
    refused("r.clp\x0e", query_name="r.clp%0E", files_in={"r.clp\x0e": VISITOR_RULE}),
    refused("r\x0eclp", query_name="r%0Eclp", files_in={"r\x0eclp": VISITOR_RULE}),
    # A NUL byte ends the name where the file system would end it, before ".clp".
    refused("note.txt", query_name="note.txt%00.clp", files_in={"note.txt": VISITOR_RULE}),
    # The ending is matched in any case, the name as the file system has it.
    refused("HELLO.CLP", files_in={"hello.clp": VISITOR_RULE}),
] + [
    Case("rule file name %r loads" % name, GET("prog_name=" + name),
         {name: '(defrule r => (printout wclips "ran" crlf))\n'}, stdout=page("ran\n"))
    for name in ["HELLO.CLP", "r.Clp", "r.cLP"]
]
CASES += [
    # Rule files in subfolders still load, and so do names that merely hold dots.
    Case("a rule file in a subfolder loads", GET("prog_name=sub/r.clp"),
         dict(SENTINEL, **{"sub/r.clp": '(defrule r => (printout wclips "ran" crlf))\n'}), stdout=page("ran\n")),
    Case("a name with two dots that are no path step loads", GET("prog_name=..r..clp"),
         {"..r..clp": '(defrule r => (printout wclips "ran" crlf))\n'}, stdout=page("ran\n")),
    Case("a link to a rule file loads", GET("prog_name=l.clp"),
         {"r.clp": '(defrule r => (printout wclips "ran" crlf))\n', "l.clp": link_to("r.clp")},
         stdout=page("ran\n")),
]


# Log names from the request stay plain ".log" names in the program's directory,
# and outside texts in log lines cannot start lines of their own.
CASES += [
    Case("HTTP_LOG %r is not honoured" % name, GET("x=1", HTTP_LOG=name), SENTINEL, log=NO_PROGRAM_LOG,
         files=dict(SENTINEL, **{gone: None}))
    for name, gone in [("../x.log", "x.log"), ("{work}/abs.log", "abs.log"), ("sub\\x.log", "sub\\x.log"),
                       ("sub/x.log", "sub/x.log")]
]
# Only a regular file that the site made is taken for the log: a name standing
# for no file, a directory, a link or a FIFO leaves the lines in KESTRELON.LOG,
# and nothing is created or written through a link.
NO_SITE_LOG = [
    ("naming no file", "mine.log", {}, {"mine.log": None}),
    ("naming a directory", "dir.log", {"dir.log/keep": ""}, {"dir.log/keep": ""}),
    ("naming a link to a file", "link.log", {"link.log": link_to("sentinel")}, {}),
    ("naming a link to no file", "dangling.log", {"dangling.log": link_to("made.txt")}, {"made.txt": None}),
    ("naming a FIFO", "pipe.log", {"pipe.log": fifo}, {}),
    ("naming a second name of a rule file", "x.log", {"r.clp": VISITOR_RULE, "x.log": hard_link_to("r.clp")},
     {"r.clp": VISITOR_RULE}),
]
CASES += [
    Case("HTTP_LOG %s is not honoured" % kind, GET("x=1", HTTP_LOG=name), dict(SENTINEL, **files_in),
         log=NO_PROGRAM_LOG, files=dict(SENTINEL, **files))
    for kind, name, files_in, files in NO_SITE_LOG
] + [
    Case("earlier build: log_file %s is not honoured" % kind, GET("x=1&log_file=" + name),
         dict(SENTINEL, **files_in), builds="earlier", log=NO_PROGRAM_LOG, files=dict(SENTINEL, **files))
    for kind, name, files_in, files in NO_SITE_LOG
]
# The site's log is opened once, at the request's first line, and takes every
# line through that descriptor: moved away meanwhile, it is not made anew.
MOVES_LOG = ('(defrule r => (ImportHTML "none.html") (rename "site.log" "moved.log") (ImportHTML "none.html")'
             ' (printout wclips "moved" crlf))\n')
CANNOT_OPEN = "Error - cannot open HTML file none.html to parse\n"
CASES += [
    Case("a site's log moved away during the request takes the request's lines and is not made anew",
         GET("prog_name=m.clp", HTTP_LOG="site.log"), {"m.clp": MOVES_LOG, "site.log": ""},
         stdout=page("moved\n"), log_name="moved.log",
         log={"current": CANNOT_OPEN * 2,
              "earlier": CANNOT_OPEN * 2 + "\nLISTNAME IS\nabout to add router  StartCLIPS\n\n"},
         files={"site.log": None}),
]
CASES += [
    Case("earlier build: log_file with a path is not honoured", GET("x=1&log_file=sub/x.log"),
         {"sub/keep": ""}, builds="earlier", log=NO_PROGRAM_LOG, files={"sub/x.log": None}),
    Case("line ends of a rule file name are escaped in its log line",
         GET("prog_name=nope%0D%0AForged+line%01"), SENTINEL, status={"current": 66, "earlier": 0},
         stdout={"current": HEADER + "\n\nError loading |nope\r\nForged line\x01|\n",
                 "earlier": page("\n\nError loading |nope\r\nForged line\x01|\n")},
         log="\n\nError loading |nope%0D%0AForged line%01|\n\n"),
    # A rule file name is logged as far as its first 64 bytes, with its length:
    # one request cannot write a log line larger than itself (a name of 256 KiB
    # of control bytes gave one of 786 KB). The page shows the name whole.
    Case("a rule file name of 64 bytes is logged whole", GET("prog_name=" + "n" * 64), SENTINEL,
         status={"current": 66, "earlier": 0},
         stdout={"current": HEADER + "\n\nError loading |%s|\n" % ("n" * 64),
                 "earlier": page("\n\nError loading |%s|\n" % ("n" * 64))},
         log="\n\nError loading |%s|\n\n" % ("n" * 64)),
    Case("a rule file name of 65 bytes is logged as far as its first 64, with its length",
         GET("prog_name=" + "n" * 64 + "%0A"), SENTINEL, status={"current": 66, "earlier": 0},
         stdout={"current": HEADER + "\n\nError loading |%s\n|\n" % ("n" * 64),
                 "earlier": page("\n\nError loading |%s\n|\n" % ("n" * 64))},
         log="\n\nError loading |%s| (the first 64 of 65 bytes)\n\n" % ("n" * 64)),
    Case("a rule file name of 256 KiB of control bytes logs 243 bytes, not 786 KB",
         POST("prog_name=" + CONTROL_NAME), SENTINEL, status={"current": 66, "earlier": 0},
         stdout={"current": HEADER + "\n\nError loading |%s|\n" % CONTROL_NAME,
                 "earlier": page("\n\nError loading |%s|\n" % CONTROL_NAME)},
         log="\n\nError loading |%s| (the first 64 of %d bytes)\n\n" % (log_text(CONTROL_NAME[:64]), len(CONTROL_NAME)),
         files=SENTINEL),
    Case("line ends of a left-out name are escaped in its log line",
         POST("prog_name=f.clp&a(%0D%0AForged=1"), RULES, log=LEFT_OUT % "a(%0D%0AForged"),
]


# A cookie header reaches the rules only as runs of letters and digits: its
# quotes, parentheses and variable marks are separators, never rule code.
HOSTILE_COOKIE = 'a="(remove sentinel)"; b=x)(assert (pwned))(;c=?x$?y'
CASES += [
    Case("a cookie header of quotes and calls runs nothing",
         GET("prog_name=f.clp", HTTP_COOKIE=HOSTILE_COOKIE), RULES,
         stdout=listing({"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=f.clp", "HTTP_COOKIE": HOSTILE_COOKIE},
                        ["(COOKIE_a remove)", "(COOKIE_sentinel b)", "(COOKIE_x assert)", "(COOKIE_pwned c)",
                         "(COOKIE_x y)", '(prog_name "f.clp")']),
         files=SENTINEL),
]


# Numbers: a cookie word that the engine cannot hold as a number reaches the rules
# as a string, so the engine writes no overflow warning into the header block.
CASES += [
    Case("cookie numbers the engine cannot hold become strings",
         GET("prog_name=f.clp", HTTP_COOKIE="a=99999999999999999999; b=1e999; c=9223372036854775807; d=1e5"),
         RULES,
         stdout=listing({"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=f.clp",
                         "HTTP_COOKIE": "a=99999999999999999999; b=1e999; c=9223372036854775807; d=1e5"},
                        ['(COOKIE_a "99999999999999999999")', '(COOKIE_b "1e999")',
                         "(COOKIE_c 9223372036854775807)", "(COOKIE_d 100000.0)", '(prog_name "f.clp")'])),
    Case("the tables example with a cookie too large to count keeps its headers whole",
         GET("prog_name=tables.clp", HTTP_COOKIE="visits=99999999999999999999"), {"tables.clp": EXAMPLE},
         stdout_re=r"^" + HEADER + r"Set-Cookie: visits=1; \n\n<html>\n<HEAD>.*This is your first visit.*"
                   r"Jupiter.*</table>"),
    # Form fields cannot stand in for the facts that the example derives.
    Case("the tables example ignores fields named like its own facts",
         GET("prog_name=tables.clp&visits=0&next-row=1&planet=1&COOKIE_visits=7"), {"tables.clp": EXAMPLE},
         stdout_re=r"^" + HEADER + r"Set-Cookie: visits=7; \nSet-Cookie: visits=1; \n\n<html>\n<HEAD>"
                   r"(?!.*<html>)(?!.*<TITLE>.*<TITLE>).*This is your first visit.*"
                   r"Mercury.*Venus.*Earth.*Mars.*Jupiter</td><td>\n5\.20</td></tr></table>\n"
                   r'<p><a href="/cgi-bin/kestrelon\?prog_name=tables.clp">Ask again</a></p>\n' + FOOTER + "$"),
]
