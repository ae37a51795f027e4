"""The example rule programs under crafted visitors: many fields of one name,
values of any bytes, a database that refuses the write.

The guest book's values are stored through its own quoting and read back as
bytes: every value must come back exactly as it was posted.
"""

import random
import re
import sqlite3
from urllib.parse import quote_from_bytes, urlencode

from cgicase import GET, POST, Case
from dao import GUESTBOOK, SIGNED, example, sign
from dbfixture import sqlite_file

ERROR_PAGE = "Kestrelon Error"
THANKS = "Thank you for signing."


def stored_rows(path):
    connection = sqlite3.connect(path)
    connection.text_factory = bytes
    try:
        return connection.execute("SELECT Visitor, Message FROM Entries ORDER BY Id").fetchall()
    finally:
        connection.close()


def rows_are(*rows):
    """The guest book holds exactly these (visitor, message) rows, compared as bytes."""
    expected = [tuple(v.encode("utf-8") if isinstance(v, str) else v for v in row) for row in rows]

    def check(path):
        got = stored_rows(path)
        return None if got == expected else "entries %r, expected %r" % (got, expected)
    return check


def page_has(*wanted, absent=(), counts=None):
    """A pattern for a page that holds every wanted text, none of the absent
    ones, and each text of counts exactly as often as it says."""
    pattern = "^" + "".join("(?!.*%s)" % re.escape(a) for a in absent)
    pattern += "".join("(?=.*%s)" % re.escape(w) for w in wanted)
    for text, n in (counts or {}).items():
        other = "(?:(?!%s).)*" % re.escape(text)
        pattern += "(?=(?:%s%s){%d}%s$)" % (other, re.escape(text), n, other)
    return pattern


def sign_bytes(visitor, message):
    return POST(b"prog_name=guestbook.clp&visitor=" + quote_from_bytes(visitor).encode()
                + b"&message=" + quote_from_bytes(message).encode())


def random_value(chooser, length):
    """Bytes 0x01 to 0xFF, one in three a single quote, the rest mostly of the
    high half, so that quotes meet the bytes of 0x80 to 0xBF and invalid UTF-8."""
    pool = [0x27] * 40 + list(range(0x80, 0xC0)) + list(range(0x01, 0x100))
    return bytes(chooser.choice(pool) for _ in range(length))


def round_trips():
    chooser = random.Random(19)
    cases = [("a quote after an unfinished four-byte character", b"Zed", b"\xf4\x8f\xbf'\xbf'")]
    for n in range(12):
        cases.append(("random bytes, round %d" % n, random_value(chooser, chooser.randint(1, 40)),
                      random_value(chooser, chooser.randint(1, 200))))
    return [Case("the guest book example stores %s exactly" % name, sign_bytes(visitor, message), GUESTBOOK,
                 stdout_re=page_has(THANKS, absent=(ERROR_PAGE,)),
                 files={"guestbook.db": rows_are(*SIGNED, (visitor, message))})
            for name, visitor, message in cases]


MANY = "prog_name=guestbook.clp&" + "&".join(
    urlencode({"visitor": "v%d" % i, "message": "m%d" % i}) for i in range(30))

TWINS = ("CREATE TABLE Entries (Id INTEGER PRIMARY KEY, Visitor TEXT, Message TEXT);"
         "INSERT INTO Entries (Visitor, Message) VALUES ('Ada', 'Hello'), ('Ada', 'Hello');")

CLOSED = ("CREATE TABLE Entries (Id INTEGER PRIMARY KEY, Visitor TEXT, Message TEXT);"
          "CREATE TRIGGER closed BEFORE INSERT ON Entries BEGIN SELECT RAISE(ABORT, 'the book is closed'); END;")


CASES = round_trips() + [
    Case("the guest book example stores one entry for a request of 30 visitor and 30 message fields",
         POST(MANY), GUESTBOOK, stdout_re=page_has(THANKS, absent=(ERROR_PAGE,), counts={THANKS: 1}),
         files={"guestbook.db": lambda path: None if len(stored_rows(path)) == len(SIGNED) + 1
                else "rows %r" % (stored_rows(path),)}),
    Case("the guest book example stores nothing when any of the fields is refused",
         POST(MANY + "&visitor="), GUESTBOOK, stdout_re=page_has("A name of at most 40", absent=(THANKS,)),
         files={"guestbook.db": rows_are(*SIGNED)}),
    Case("the guest book example lists two entries of the same texts twice",
         GET("prog_name=guestbook.clp"), {"guestbook.clp": example("guestbook.clp"), "guestbook.db": sqlite_file(TWINS)},
         stdout_re=page_has(counts={"<td>\nAda</td><td>\nHello</td>": 2})),
    Case("the guest book example thanks no one when the database refused the entry",
         sign("Ada", "Hi"), {"guestbook.clp": example("guestbook.clp"), "guestbook.db": sqlite_file(CLOSED)},
         stdout_re=page_has(ERROR_PAGE, "the book is closed", absent=(THANKS,))),
]


def twice(program, *names):
    """A request to an example that sends each of these fields twice (the
    values in the form that a carried fact comes back in)."""
    return POST("prog_name=%s&" % program + "&".join("%s=a+QRXHF&%s=b+QRXHF" % (n, n) for n in names))


# Every other example answers a request of repeated fields with one page: one
# title (a second would end the process), one answer.
CASES += [
    Case("the %s example writes one page for repeated fields" % program,
         twice(program, *names), {program: example(program)}, status=0,
         stdout_re=page_has(counts={"<TITLE>": 1, answer: 1}))
    for program, names, answer in [
        ("contact.clp", ("message", "visitor", "reply"), "<h1>"),
        ("survey.clp", ("visitor", "colour"), "Your favourite colour is"),
        ("carry.clp", ("visitor",), "Step 1 of 3"),
        ("carry.clp", ("name", "colour"), "Step 3 of 3"),
    ]
]
# The earlier build has no DefFormRadio, which the colour page uses.
CASES.append(Case("the carry.clp example asks for the colour once for two names",
                  POST("prog_name=carry.clp&name=a&name=b"), {"carry.clp": example("carry.clp")}, status=0,
                  stdout_re=page_has(counts={"<TITLE>": 1, "Step 2 of 3": 1}), builds="current"))

# The carried-facts form carries the name and its own mark only: neither the
# visitor's cookies nor the server's variables nor the environment stand in
# its page, where a script could read them.
CARRY_STEP_2 = POST("prog_name=carry.clp&name=Grace", HTTP_COOKIE="sid=s3cret", REMOTE_ADDR="192.0.2.7",
                    SERVER_SOFTWARE="lighttpd/1.4.69")
CASES.append(Case("the carry.clp example carries the name, not the cookies, server variables or environment",
                  CARRY_STEP_2, {"carry.clp": example("carry.clp")}, status=0, builds="current",
                  stdout_re=page_has('<INPUT NAME="name" TYPE="HIDDEN" VALUE="&quot;Grace&quot; QRXHF">',
                                     '<INPUT NAME="carry" TYPE="HIDDEN" VALUE="answered QRXHF">',
                                     absent=("s3cret", "sid", "192.0.2.7", "lighttpd/1.4.69", "REQUEST_METHOD",
                                             "CONTENT_LENGTH", "initial-fact"),
                                     counts={"Step 2 of 3": 1, "QRXHF": 2})))
