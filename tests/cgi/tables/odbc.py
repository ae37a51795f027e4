"""ODBC queries by data source name: AssertSQL's template facts and QueryODBC's
statements, through the real driver manager.

The data source "fixture" is an SQLite file made from tests/odbc/schema.sql and
reached through the SQLite ODBC driver, with odbc.ini and odbcinst.ini files of
the case's own. Under tests/odbc/postgres.py (KESTRELON_ODBC_SOURCE=postgres)
the rows marked for both sources run against the private PostgreSQL server
that the script started, with the same schema.
"""

import glob
import os
import sqlite3
import tempfile

from cgicase import GET, FOOTER, HEADER, Case, error_section, for_build
from pagecase import HALT, T, not_text_message, trace, type_message

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "..", "..", "odbc", "schema.sql")
ON_POSTGRES = os.environ.get("KESTRELON_ODBC_SOURCE") == "postgres"

TEMPLATES = ("(deftemplate book (slot title) (slot pages))\n"
             "(deftemplate order (slot id) (slot customer) (slot note))\n"
             "(deftemplate word (slot id) (slot word))\n"
             "(deftemplate measure (slot id) (slot amount))\n"
             "(deftemplate text (slot body))\n"
             "(deftemplate scratch (slot id) (slot label))\n"
             "(deftemplate pwned)\n")


def sqlite_file():
    """The bytes of an SQLite file holding the fixture schema."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "f.db")
        db = sqlite3.connect(path)
        with open(SCHEMA) as f:
            db.executescript(f.read())
        db.commit()
        db.close()
        with open(path, "rb") as f:
            return f.read()


def sqlite_driver():
    found = glob.glob("/usr/lib/*/odbc/libsqlite3odbc.so")
    return found[0] if found else "libsqlite3odbc.so"


FIXTURE = None if ON_POSTGRES else sqlite_file()


def source():
    """The files and environment that name the data sources of a case."""
    if ON_POSTGRES:
        return {}, {"ODBCINI": os.environ["ODBCINI"], "ODBCSYSINI": os.environ["ODBCSYSINI"]}
    files = {
        "odbcinst.ini": "[SQLite3]\nDriver = %s\n" % sqlite_driver(),
        "odbc.ini": "[fixture]\nDriver = SQLite3\nDatabase = fixture.db\n\n"
                    "[second]\nDriver = SQLite3\nDatabase = second.db\n",
        "fixture.db": FIXTURE,
        "second.db": FIXTURE,
    }
    return files, {"ODBCINI": "{work}/odbc.ini", "ODBCSYSINI": "{work}"}


def pp(relation, *slots):
    """What ppfact writes for a template fact: each slot on a line of its own."""
    return "(" + relation + "".join(" \n   (%s %s)" % slot for slot in slots) + ")\n"


def facts_from(first, *facts):
    """What (facts first) writes for these facts, numbered from first."""
    lines = "".join("f-%-5d %s\n" % (first + i, fact) for i, fact in enumerate(facts))
    return lines + "For a total of %d fact%s.\n" % (len(facts), "" if len(facts) == 1 else "s")


def show(relation):
    """Actions that write every fact of a template."""
    return '(do-for-all-facts ((?f %s)) TRUE (ppfact ?f wclips))' % relation


def result(call):
    return "(printout wclips %s crlf)" % call


def odbc_case(name, actions, body, both_sources=False, query="", status=0, **kw):
    """The rule r titles the page and runs the actions; body is the page after the
    header line, the title head included: a text, a text per build, or a function
    of the build ("current" or "earlier")."""
    files, env = source()
    files["r.clp"] = TEMPLATES + '(defrule r => (Title "T") %s)\n' % actions

    def stdout(build):
        text = body(build) if callable(body) else for_build(body, build)
        return None if text is None else HEADER + text + FOOTER
    case = Case(name, GET("prog_name=r.clp" + query, **env), files, status=status,
                stdout={"current": stdout("current"), "earlier": stdout("earlier")}, **kw)
    case.both_sources = both_sources
    return case


def error(message):
    """The error page after the title, for one build."""
    return lambda build: error_section(message, before_title=False, build=build)


def page(*parts):
    """A page body of texts and error pages, for each build."""
    return lambda build: "".join(part(build) if callable(part) else part for part in parts)


NOT_OPENED = error("Error opening ODBC database")
NOT_POPULATED = error("Error opening populating recordset")
FIRST_LINE = "First argument to FUNCTION (the ODBC connection) must be a string"
SECOND_LINE = "Second argument to FUNCTION (the template name) must be a string"
FIRST_ERROR = "First argument to FUNCTION (the ODBC connection) must be a string"
SECOND_ERROR = "Second argument to FUNCTION must be the query string"
THIRD_LINE = "Third argument to FUNCTION (the query string) must be a string"
REFUSED_NAME = "ODBCOpen: Data source name refused: it is empty or holds one of []{}(),;?*=!@\\"
PWNED = '(printout wclips "pwned " (length$ (find-all-facts ((?f pwned)) TRUE)) crlf)'
DIGITS = "0123456789" * 20

CASES = [
    # Template facts: one per row, a slot per column holding a value, every value a string.
    odbc_case("AssertSQL asserts a template fact per row, slot names lowered",
              result('(AssertSQL "fixture" book "SELECT * FROM Books ORDER BY \\"PAGES\\"")') + show("book"),
              T + "0\n" + pp("book", ("title", '"Emma"'), ("pages", '"320"'))
              + pp("book", ("title", '"Dune"'), ("pages", '"412"')), both_sources=True),
    odbc_case("a NULL or empty value gives no slot; quotes and backslashes are escaped",
              result('(AssertSQL "fixture" "order" "SELECT Id, Customer, Note FROM Orders ORDER BY Id")')
              + show("order"),
              T + "0\n" + pp("order", ("id", '"7"'), ("customer", '"Smith"'), ("note", "nil"))
              + pp("order", ("id", '"8"'), ("customer", '"Say "hi" \\ bye"'), ("note", "nil")),
              both_sources=True),
    odbc_case("a value of exactly nil gives no slot, NIL does; the earlier build keeps nil",
              result('(AssertSQL "fixture" word "SELECT * FROM Words ORDER BY Id")') + show("word"),
              {"current": T + "0\n" + pp("word", ("id", '"1"'), ("word", "nil"))
               + pp("word", ("id", '"2"'), ("word", '"NIL"')) + pp("word", ("id", '"3"'), ("word", "nil")),
               "earlier": T + "0\n" + pp("word", ("id", '"1"'), ("word", '"nil"'))
               + pp("word", ("id", '"2"'), ("word", '"NIL"')) + pp("word", ("id", '"3"'), ("word", "nil"))},
              both_sources=True),
    odbc_case("numbers come as the driver's text, long values cut to 127 characters",
              result('(AssertSQL "fixture" measure "SELECT * FROM Measures")')
              + result('(AssertSQL "fixture" text "SELECT Body FROM Texts")') + show("measure") + show("text"),
              T + "0\n0\n" + pp("measure", ("id", '"42"'), ("amount", '"3.5"'))
              + pp("text", ("body", '"%s"' % DIGITS[:127])), both_sources=True),
    odbc_case("a query without rows asserts nothing and gives 0",
              result('(AssertSQL "fixture" book "select * from Books where 1 = 0")') + show("book"), T + "0\n",
              both_sources=True),
    odbc_case("a column named like rule code runs nothing; the engine refuses the fact",
              result('(AssertSQL "fixture" book "SELECT \\"Title\\" AS \\"pages (assert (pwned)))(title\\" '
                     'FROM Books WHERE \\"PAGES\\" = 412")') + show("book") + PWNED,
              T + "\n[TMPLTDEF2] The single field slot pages can only contain a single field value.\n0\npwned 0\n",
              both_sources=True),
    odbc_case("a template name like rule code runs nothing",
              result('(AssertSQL "fixture" "book (assert (pwned))" "SELECT * FROM Books")'),
              T + 2 * "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for deftemplate pattern.\n" + HALT,
              both_sources=True),

    # What the recordset refuses, and connections that fail.
    odbc_case("a statement other than a SELECT is refused before it runs",
              result('(AssertSQL "fixture" book "UPDATE Books SET \\"PAGES\\" = 1")')
              + result('(AssertSQL "fixture" book " SELECT * FROM Books")')
              + result('(AssertSQL "fixture" book "SELECT * FROM Books WHERE \\"PAGES\\" = 1")'),
              page(T, NOT_POPULATED, "-250\n", NOT_POPULATED, "-250\n0\n"), both_sources=True),
    odbc_case("a query the data source refuses",
              result('(AssertSQL "fixture" book "SELECT * FROM NoSuchTable")'), page(T, NOT_POPULATED, "-250\n"),
              both_sources=True),
    odbc_case("an undefined data source",
              result('(AssertSQL "nosuch" book "SELECT * FROM Books")'), page(T, NOT_OPENED, "-1\n"),
              both_sources=True),
    odbc_case("a data source name holding a connection attribute is refused",
              result('(AssertSQL "fixture;Driver=SQLite3;Database=other.db" book "SELECT * FROM Books")')
              + result('(AssertSQL "" book "SELECT * FROM Books")')
              + result('(QueryODBC "{fixture}" "DELETE FROM Books")')
              + result('(AssertSQL "fixture" book "SELECT * FROM Books WHERE \\"PAGES\\" = 320")') + show("book"),
              page(T, NOT_OPENED, "-1\n", NOT_OPENED, "-1\n", NOT_OPENED, "-1\n0\n",
                   pp("book", ("title", '"Emma"'), ("pages", '"320"'))), both_sources=True),
    odbc_case("OpenDatabase refuses such a name too, before the driver manager sees it",
              result('(OpenDatabase "ODBC" "fixture;Database=other.db")') + result('(OpenDatabase "ODBC" "")'),
              page(T, error(REFUSED_NAME), "0\n", error(REFUSED_NAME), "0\n"), both_sources=True),
    odbc_case("suppress_errors silences the page, the results stay",
              result('(AssertSQL "nosuch" book "SELECT * FROM Books")')
              + result('(QueryODBC "fixture" "DELETE FROM NoSuchTable")'), T + "-1\n-1\n",
              query="&suppress_errors=1"),

    # Argument lines in the page; nothing is opened.
    odbc_case("AssertSQL without arguments", result("(AssertSQL)"), T + FIRST_LINE + "0\n"),
    odbc_case("AssertSQL with the data source as a symbol",
              result('(AssertSQL fixture book "SELECT * FROM Books")'),
              T + type_message("FUNCTION", 1, "string") + FIRST_LINE + HALT),
    odbc_case("AssertSQL with one or two arguments",
              result('(AssertSQL "fixture")') + result('(AssertSQL "fixture" book)'),
              T + SECOND_LINE + "0\n" + THIRD_LINE + "0\n"),
    odbc_case("AssertSQL with a number as template name",
              result('(AssertSQL "fixture" 12 "SELECT * FROM Books")'),
              T + not_text_message("AssertSQL", 2) + SECOND_LINE + HALT),
    odbc_case("AssertSQL with a number as query",
              result('(AssertSQL "fixture" book 12)'), T + not_text_message("AssertSQL", 3) + THIRD_LINE + HALT),

    # QueryODBC: a statement for its effect, seen by a later query.
    odbc_case("QueryODBC changes data that a later AssertSQL sees",
              result('(QueryODBC "fixture" "INSERT INTO Scratch VALUES (1, \'one\')")')
              + result('(AssertSQL "fixture" scratch "SELECT * FROM Scratch")')
              + result('(QueryODBC "fixture" "DELETE FROM Scratch")') + show("scratch"),
              T + "0\n0\n0\n" + pp("scratch", ("id", '"1"'), ("label", '"one"')), both_sources=True),
    odbc_case("a statement the data source refuses",
              result('(QueryODBC "fixture" "DELETE FROM NoSuchTable")'),
              page(T, error("Database error processing ODBC query DELETE FROM NoSuchTable"), "-1\n"),
              both_sources=True),
    odbc_case("QueryODBC on an undefined data source", result('(QueryODBC "nosuch" "DELETE FROM Books")'),
              page(T, NOT_OPENED, "-1\n"), both_sources=True),
    odbc_case("QueryODBC with no or one argument",
              result("(QueryODBC)") + result('(QueryODBC "fixture")'),
              page(T, error(FIRST_ERROR), "400\n", error(SECOND_ERROR), "401\n")),
    odbc_case("QueryODBC with the data source as a symbol", result('(QueryODBC fixture "x")'),
              page(T, type_message("FUNCTION", 1, "string"), error(FIRST_ERROR), HALT)),
    odbc_case("QueryODBC with a number as statement", result('(QueryODBC "fixture" 12)'),
              page(T, type_message("FUNCTION", 2, "string"), error(SECOND_ERROR), HALT)),
    odbc_case("two data sources in one request each get their own connection",
              result('(QueryODBC "second" "INSERT INTO Scratch VALUES (2, \'two\')")')
              + result('(AssertSQL "fixture" scratch "SELECT * FROM Scratch")')
              + result('(AssertSQL "second" scratch "SELECT * FROM Scratch")') + show("scratch"),
              T + "0\n0\n0\n" + pp("scratch", ("id", '"2"'), ("label", '"two"'))),

    # Record facts of the database handles: the same rows through DAO (the SQLite file
    # itself) and through ODBC, each in its own form.
    odbc_case("the same query through DAO and through ODBC gives the same record facts",
              result('(OpenDatabase "DAO" "fixture.db")') + result('(OpenDatabase "ODBC" "fixture")')
              + result('(AssertTable 0 "SELECT Id, Customer, Note FROM Orders ORDER BY Id")')
              + result('(AssertTable 1 "SELECT Id, Customer, Note FROM Orders ORDER BY Id")') + "(facts 6)",
              {build: T + "1\n1\n1\n1\n" + facts_from(6, '(record Orders 7 "Smith" NULL)',
                                                        '(record Orders 8 "Say "hi" \\ bye" "")',
                                                        '(record Orders "7 Smith %s ")' % empty,
                                                        '(record Orders "8 Say "hi" \\ bye %s ")' % empty)
               # The earlier build leaves an empty ODBC column empty instead of nil.
               for build, empty in (("current", "nil"), ("earlier", ""))}),
    odbc_case("an ODBC handle runs statements and asserts record facts",
              result('(OpenDatabase "ODBC" "fixture")')
              + result('(DoSQL 0 "INSERT INTO Scratch VALUES (3, \'three\')")')
              + result('(DoSQL 0 "SELECT Id, Label FROM Scratch")')
              + result('(DoSQL 0 "DELETE FROM Scratch")')
              + result('(AssertTable 0 "SELECT Id, Label FROM Scratch")') + "(facts 6)",
              T + "1\n1\n1\n1\n1\n" + facts_from(6, '(record Scratch "3 three ")'), both_sources=True),

    # The earlier build's step lines.
    odbc_case("the earlier build traces QueryODBC and AssertSQL",
              result('(QueryODBC "fixture" "DELETE FROM Scratch")')
              + result('(QueryODBC "nosuch" "DELETE FROM Scratch")')
              + result('(AssertSQL "fixture" book "SELECT * FROM Books WHERE 1 = 0")'),
              page(T, "0\n", NOT_OPENED, "-1\n0\n"), builds="earlier",
              files={"test.txt": trace("@4", "@3", "will open db", "fixture", "will create create",
                                       "DELETE FROM Scratch", "will close", "done?", "@4", "@3", "will open db",
                                       "nosuch", "Error opening ODBC database", "@5", "@6")}),
]

if ON_POSTGRES:
    CASES = [case for case in CASES if case.both_sources]
