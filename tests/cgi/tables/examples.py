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

# A book of 45 entries after the two signed ones: Ids 1 and 2, then v0 to v44 as
# Ids 3 to 47. A page lists 20, the newest first.
LONG_BOOK = {"guestbook.clp": example("guestbook.clp"), "guestbook.db": sqlite_file(
    example("guestbook.sql") + "INSERT INTO Entries (Visitor, Message) VALUES "
    + ", ".join("('v%d', 'm%d')" % (i, i) for i in range(45)) + ";")}


MESSAGES = {"Ada": "First!", "Brian": "It's a &quot;fine&quot; book."}


def book_page(visitors, older):
    """The listing of these visitors in this order, then the link to the page of
    entries below the Id older, or no link."""
    rows = "".join("<tr>\n<td>\n%s</td><td>\n%s</td></tr>" % (v, MESSAGES.get(v, "m" + v[1:])) for v in visitors)
    listing = re.escape("<tr><th>Visitor</th><th>Message</th></tr>" + rows + "</table><p>")
    if older:
        listing += re.escape('<a href="/cgi-bin/kestrelon?prog_name=guestbook.clp&before=%d">Older entries</a>'
                             % older)
    return page_has(absent=(ERROR_PAGE,) if older else (ERROR_PAGE, "Older entries")) + ".*" + listing


def in_wal_mode(path):
    connection = sqlite3.connect(path)
    try:
        mode = connection.execute("PRAGMA journal_mode").fetchone()[0]
    finally:
        connection.close()
    return None if mode == "wal" else "journal mode %s" % mode


NEWEST = ["v%d" % i for i in range(44, 24, -1)]
NEXT = ["v%d" % i for i in range(24, 4, -1)]
OLDEST = ["v%d" % i for i in range(4, -1, -1)] + ["Brian", "Ada"]

CASES += [
    Case("the guest book example lists the newest 20 entries, newest first, with a link to the older ones",
         GET("prog_name=guestbook.clp"), LONG_BOOK, stdout_re=book_page(NEWEST, 28)),
    Case("the guest book example lists the 20 entries before the one its link names",
         GET("prog_name=guestbook.clp&before=28"), LONG_BOOK, stdout_re=book_page(NEXT, 8)),
    Case("the guest book example's last page has no link to older entries",
         GET("prog_name=guestbook.clp&before=8"), LONG_BOOK, stdout_re=book_page(OLDEST, None)),
    Case("the guest book example takes a before that is no number for the newest entries",
         GET("prog_name=guestbook.clp&before=" + quote_from_bytes(b"x' OR 1=1")), LONG_BOOK,
         stdout_re=book_page(NEWEST, 28)),
    Case("the guest book example takes only the number that a before begins with",
         GET("prog_name=guestbook.clp&before=" + quote_from_bytes(b"3) OR (1=1")), LONG_BOOK,
         stdout_re=book_page(["Brian", "Ada"], None)),
] + [
    # The field is read before the title: no engine text may stand in the header
    # block (a number too large for the engine would make it warn there).
    Case("the guest book example takes a before of %s for the newest entries, its header block whole" % kind,
         GET("prog_name=guestbook.clp&before=" + value), LONG_BOOK,
         stdout_re="^" + re.escape("Content-Type: text/html\n\n\n<html>\n") + book_page(NEWEST, 28)[1:])
    for kind, value in [("23 digits", "9" * 23), ("19 digits", "9" * 19), ("a float too large", "1e999"),
                        ("a hexadecimal number", "-0x10"), ("digits and letters", "12abc")]
] + [
    Case("the guest book example answers a missing database with one error page",
         sign("Ada", "Hi"), {"guestbook.clp": example("guestbook.clp")},
         stdout_re=page_has("does not exist", absent=(THANKS, "<TITLE>Guest book"), counts={"<H2> Kestrelon Error": 1})),
    Case("the guest book example's database is in WAL mode, and so is the shop's",
         sign("Ada", "Hi"), dict(GUESTBOOK, **{"shop.db": sqlite_file(example("shop.sql"))}),
         stdout_re=page_has(THANKS), files={"guestbook.db": in_wal_mode, "shop.db": in_wal_mode}),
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

# A field repeated with other values: every example takes the last field of a
# name, in the request's order (a rule that matches one field fires for the
# newest first; a rule that reads several names reads them in its actions).
CASES += [
    Case("the guest book example stores the last visitor and the last message of a request that repeats them",
         POST("prog_name=guestbook.clp&visitor=Ann&message=m1&visitor=Bob&message=m2"), GUESTBOOK,
         stdout_re=page_has(THANKS, absent=(ERROR_PAGE,), counts={THANKS: 1}),
         files={"guestbook.db": rows_are(*SIGNED, ("Bob", "m2"))}),
    Case("the guest book example lists below the last of two before fields",
         GET("prog_name=guestbook.clp&before=28&before=8"), LONG_BOOK, stdout_re=book_page(OLDEST, None)),
    Case("the carry.clp example answers with the last carried name and the last colour",
         POST("prog_name=carry.clp&name=a+QRXHF&colour=red&name=b+QRXHF&colour=green&name=c"),
         {"carry.clp": example("carry.clp")}, status=0,
         stdout_re=page_has("<h1>Step 3 of 3</h1>b likes green.<p>The name came back carried as: b QRXHF<p>",
                            counts={"<TITLE>": 1})),
    Case("the carry.clp example greets the last of two names",
         POST("prog_name=carry.clp&name=A&name=B"), {"carry.clp": example("carry.clp")}, status=0,
         builds="current", stdout_re=page_has("Hello, B.", counts={"<TITLE>": 1})),
    Case("the survey example answers the last visitor and the last colour",
         POST("prog_name=survey.clp&visitor=A&colour=red&visitor=B&colour=blue"), {"survey.clp": example("survey.clp")},
         status=0, stdout_re=page_has("Thank you, B.", "Your favourite colour is blue.", counts={"<TITLE>": 1})),
    Case("the shop example adds the last item of two",
         GET("prog_name=shop.clp&add=2&add=1"),
         {"shop.clp": example("shop.clp"), "shop.db": sqlite_file(example("shop.sql"))}, status=0,
         stdout_re=page_has("Tea, green is in your basket.", absent=("Coffee beans is in",), counts={"<TITLE>": 1})),
]
