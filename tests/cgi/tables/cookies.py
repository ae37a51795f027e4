"""Cookies and environment facts: header texts before the title, facts from
environment values (one field per word, never an expression), AddChar."""

import os
import re

from cgicase import GET, HEADER, SHOW_FACTS, Case, both, error_section, facts_listing
from enginetext import halted, missing_function, syntax_error
from pagecase import AFTER, T, rules_case

LATE_CREATE = "It is too late to create a cookie - cookies must be created before the title is set."
LATE_DESTROY = "It is too late to destroy a cookie - cookies can only be affected before the title is set."
REMOVE = "Set-Cookie: %s=REMOVE; expires=Tuesday, 01-Jul-97 10:10:10 GMT; "


def facts_case(name, actions, extra_env, facts, header="", **kw):
    """The rule's actions, then the fact list: the request's facts, then the given ones.

    The engine's fact list shows string fields as they are, quotes inside unescaped.
    """
    env = {"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=r.clp"}
    env.update(extra_env)
    request = ['(%s "%s")' % item for item in env.items()]
    listing = facts_listing(*(request + ['(prog_name "r.clp")'] + facts))
    return rules_case(name, actions, header + listing, env=extra_env, extra_rules=SHOW_FACTS, **kw)


EXAMPLE = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "examples",
                            "tables.clp"), encoding="latin-1").read()
UA_ATTACK = 'Mozilla/5.0 (remove "victim.txt") (assert (pwned))'
UA_FIELDS = 'Mozilla/5.0 "(remove" ""victim.txt")" "(assert" "(pwned))"'
ODD_WORDS = "?x $?y a;b ~c d|e f&g <h> back\\slash [i] 12 1.5"
ODD_FIELDS = '"?x" "$?y" "a;b" "~c" "d|e" "f&g" "<h>" back\\slash [i] 12 1.5'

# Every word of one and two printable characters that the engine reads as no
# number (numbers arrive as their value); each is printed back between bars.
SHORT_WORDS = " ".join(w for w in [chr(a) for a in range(33, 127)]
                       + [chr(a) + chr(b) for a in range(33, 127) for b in range(33, 127)]
                       if not re.fullmatch(r"[+-]?(\d+\.?\d*|\.\d+)", w))
WORDS_SHOWN = "|" + "|".join(SHORT_WORDS.split(" ")) + "|\n"
# The request's own fact of V holds the whole value as one string: left out here.
SHOW_WORDS = ("(defrule show-words (declare (salience -10))"
              " (or (V $?words&:(> (length$ ?words) 1)) (COOKIEV $?words)) =>"
              ' (printout wclips "|") (foreach ?w ?words (printout wclips (str-cat ?w) "|")) (printout wclips crlf))\n')

# Words of a header value with bytes above 0x7F: the engine's reader begins no
# word with one of 0x80 to 0xBF (the later bytes of a UTF-8 character), takes
# none after a number's digits, and none of 0xF8 to 0xFF anywhere; those words
# arrive as strings, and a word of UTF-8 letters stays bare.
HIGH_WORDS = "\x80abc caf\xc3\xa9 x\xffy 1\x80"
HIGH_FIELDS = '"\x80abc" caf\xc3\xa9 "x\xffy" "1\x80"'
NO_DATABASE = "DoSQL: the database handle 0 names no open database"
NO_DATABASE_LOG = "err_msg called with %s\n%s\n" % (NO_DATABASE, NO_DATABASE)

CASES = [
    # Header texts: each cookie on a header line of its own, the title ends the block.
    rules_case("MakeCookie turns quotes of the header value into percent signs only",
               '(bind ?v "a\\"b") (MakeCookie "sid" ?v) (Title "T") (printout wclips ?v)',
               'Set-Cookie: sid=a%b; ' + T + 'a"b'),
    rules_case("two cookies stand on two header lines", '(MakeCookie "a" "1") (MakeCookie "b" "2") (Title "T")',
               "Set-Cookie: a=1; \nSet-Cookie: b=2; " + T),
    rules_case("a message between two cookies stands on a line of its own",
               '(MakeCookie "a" "1") (MakeCookie "b") (MakeCookie "c" "3") (Title "T")',
               "Set-Cookie: a=1; \n<bold>MakeCookie takes two string arguments.</bold>\nSet-Cookie: c=3; " + T),
    rules_case("UnmakeCookie writes REMOVE and the fixed expiry", '(UnmakeCookie "sid") (Title "T")',
               REMOVE % "sid" + T),
    # A cookie's line ends before whatever else the header block gets next: the
    # error page's own header, a printout, an engine report (one that begins
    # with a line end gets no second one).
    rules_case("an error page after AssertCookie starts on a line of its own",
               '(AssertCookie "PATH" "PATH") (DoSQL 0 "x")',
               both(lambda build: "Set-Cookie: COOKIEPATH=/usr/bin:/bin\n" + error_section(NO_DATABASE, build=build)),
               env={"PATH": "/usr/bin:/bin"}, log=NO_DATABASE_LOG),
    rules_case("an error page after MakeCookie starts on a line of its own", '(MakeCookie "a" "b") (DoSQL 0 "x")',
               both(lambda build: "Set-Cookie: a=b; \n" + error_section(NO_DATABASE, build=build)),
               log=NO_DATABASE_LOG),
    rules_case("a printout after a cookie starts on a line of its own",
               '(MakeCookie "a" "b") (printout wclips "x") (UnmakeCookie "c") (printout wclips "y") (Title "T")',
               "Set-Cookie: a=b; \nx\n" + REMOVE % "c" + "\ny" + T),
    rules_case("an engine report after a cookie starts on a line of its own",
               '(AssertCookie "(x" "y") (MakeCookie "a" "b") (Title "T")',
               syntax_error("first field of a RHS pattern") + "Set-Cookie: COOKIE(x=NULL\n" + halted("r")),
    rules_case("wrong counts write their messages into the header block",
               '(UnmakeCookie) (MakeCookie "a") (AssertCookie "a") (Title "T") ' + AFTER,
               "<bold>UnmakeCookie takes one string argument.</bold><bold>MakeCookie takes two string arguments."
               "</bold>" + T + "|after|"),
    rules_case("a line break from the visitor stays inside its cookie line",
               '(MakeCookie ?v "1") (MakeCookie "a" ?v) (UnmakeCookie ?v) (Title "T")',
               "Set-Cookie: x%0D%0ASet-Cookie: evil=1; \nSet-Cookie: a=x%0D%0ASet-Cookie: evil; \n"
               + REMOVE % "x%0D%0ASet-Cookie: evil" + T,
               lhs="(v ?v)", query="&v=x%0D%0ASet-Cookie:+evil"),
]

# After the title: the message and exit code 22; the earlier build goes on and
# writes the header text into the page.
for call, message, text in [('(MakeCookie "a" "1")', LATE_CREATE, "Set-Cookie: a=1; "),
                            ('(UnmakeCookie "a")', LATE_DESTROY, REMOVE % "a"),
                            ('(AssertCookie "a" "b")', LATE_CREATE, "Set-Cookie: COOKIEa=NULL")]:
    CASES.append(rules_case(call + " after the title", '(Title "T") ' + call + " " + AFTER,
                            {"current": T + message, "earlier": T + message + text + "|after|"},
                            status={"current": 22, "earlier": 0}))

CASES += [
    # Environment facts: one field per word, NULL for a variable that is not set.
    facts_case("AssertEnvironmentVar of unset, empty and many-word variables",
               '(AssertEnvironmentVar "NOPE") (AssertEnvironmentVar "W") (AssertEnvironmentVar "E")',
               {"E": "", "W": "a b  2 x\ty"}, ["(NOPE NULL)", "(W a b 2 x y)", "(E)"]),
    rules_case("AssertEnvironmentVar with no argument", "(AssertEnvironmentVar) " + AFTER,
               "<bold>AssertEnvironmentVar takes 1, string argument.</bold>\n|after|"),
    facts_case("AssertCookie when the first variable is not set", '(AssertCookie "sid" "V") (Title "T")',
               {"V": "v"}, ["(COOKIEsid NULL)"], header="Set-Cookie: COOKIEsid=NULL" + T),
    facts_case("AssertCookie takes the second variable's value", '(AssertCookie "sid" "V") (Title "T")',
               {"sid": "1", "V": "hello world"}, ["(COOKIEsid hello world)"],
               header="Set-Cookie: COOKIEsid=hello world" + T),

    # A request header holding function calls runs nothing: the file stays, no fact
    # (pwned), and each word that is no plain symbol becomes a string field.
    facts_case("a User-Agent holding function calls runs nothing",
               '(AssertEnvironmentVar "HTTP_USER_AGENT") (AssertCookie "HTTP_USER_AGENT" "HTTP_USER_AGENT") '
               '(Title "T")',
               {"HTTP_USER_AGENT": UA_ATTACK},
               ["(HTTP_USER_AGENT %s)" % UA_FIELDS, "(COOKIEHTTP_USER_AGENT %s)" % UA_FIELDS],
               header="Set-Cookie: COOKIEHTTP_USER_AGENT=" + UA_ATTACK + T,
               files_in={"victim.txt": "still here\n"}, files={"victim.txt": "still here\n"}),
    facts_case("words that are no plain symbol or number become string fields",
               '(AssertEnvironmentVar "V")', {"V": ODD_WORDS}, ["(V %s)" % ODD_FIELDS]),
    facts_case("a lone = is a string field and the rule goes on",
               '(AssertEnvironmentVar "HTTP_X_NOTE") (AssertCookie "HTTP_X_NOTE" "HTTP_X_NOTE") (Title "T") ' + AFTER,
               {"HTTP_X_NOTE": "a = b"}, ['(HTTP_X_NOTE a "=" b)', '(COOKIEHTTP_X_NOTE a "=" b)'],
               header="Set-Cookie: COOKIEHTTP_X_NOTE=a = b" + T + "|after|"),
    rules_case("every word of one or two characters arrives as one field with its text",
               "(AssertEnvironmentVar \"V\") (AssertCookie \"V\" \"V\") (Title \"T\")",
               "Set-Cookie: COOKIEV=" + SHORT_WORDS + T + WORDS_SHOWN * 2,
               env={"V": SHORT_WORDS}, extra_rules=SHOW_WORDS),
    rules_case("a header value the engine's reader would refuse bare arrives as string fields",
               '(AssertCookie "HTTP_HOST" "HTTP_USER_AGENT") (AssertEnvironmentVar "HTTP_USER_AGENT") (Title "T") '
               '(printout wclips "|page|" crlf)',
               "Set-Cookie: COOKIEHTTP_HOST=" + HIGH_WORDS + T + "|page|\n" + facts_listing(
                   '(REQUEST_METHOD "GET")', '(QUERY_STRING "prog_name=r.clp")', '(HTTP_HOST "h")',
                   '(HTTP_USER_AGENT "%s")' % HIGH_WORDS, '(prog_name "r.clp")',
                   "(COOKIEHTTP_HOST %s)" % HIGH_FIELDS, "(HTTP_USER_AGENT %s)" % HIGH_FIELDS),
               env={"HTTP_HOST": "h", "HTTP_USER_AGENT": HIGH_WORDS.encode("latin-1")}, extra_rules=SHOW_FACTS),
    facts_case("a variable name holding a function call runs nothing",
               '(AssertEnvironmentVar "X (assert (pwned))")', {}, ['(X "(assert" "(pwned))" NULL)']),

    # AddChar appends the character of the low 8 bits of the code; 0 appends nothing.
    rules_case("AddChar", '(Title "T") (printout wclips (AddChar "ab" 99) "|" (AddChar "ab" 0) "|" '
               '(AddChar "ab" 321) "|" (AddChar x 33) "|" (AddChar "ab") "|")',
               T + "abc|ab|abA|x!|<bold>AddChar takes two arguments, a string and an ASCII code.</bold>|",
               builds="current"),
    rules_case("AddChar is absent from the earlier build", '(Title "T") (printout wclips (AddChar "ab" 99))',
               missing_function("AddChar") + '(defrule MAIN::r\n   =>\n   (Title "T")\n   (printout wclips (AddChar\n',
               builds="earlier"),

    # The example: the first answer sets the cookie, the next request shows it.
    Case("example: first visit sets the cookie", GET("prog_name=tables.clp"), {"tables.clp": EXAMPLE},
         stdout_re=r"^" + HEADER + r"Set-Cookie: visits=1; \n\n<html>.*first visit.*"
                   r"<tr>\n<td>\nMercury</td><td>\n0\.39</td></tr>.*Jupiter.*</table>"),
    Case("example: the next request shows it", GET("prog_name=tables.clp", HTTP_COOKIE="visits=1"),
         {"tables.clp": EXAMPLE},
         stdout_re=r"^" + HEADER + r"Set-Cookie: visits=2; \n\n<html>.*sent the cookie visits=1: this is visit "
                   r"number 2\..*Mercury.*Jupiter.*</table>"),
]
