"""ODBC queries by data source name: AssertSQL's template facts and QueryODBC's
statements, through the real driver manager.

The data source "fixture" is an SQLite file made from tests/odbc/schema.sql and
reached through the SQLite ODBC driver, with odbc.ini and odbcinst.ini files of
the case's own. Under tests/odbc/postgres.py (KESTRELON_ODBC_SOURCE=postgres)
the rows marked for both sources run against the private PostgreSQL server
that the script started, with the same schema.
"""

import os

from cgicase import GET, FOOTER, HEADER, Case, error_section, for_build
from dbfixture import odbc_files, show, sqlite_file, then
from enginetext import special_relation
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
             "(deftemplate pwned)\n"
             "(deftemplate jot (slot upcase))\n"
             "(deftemplate typed (slot title (type INTEGER)))\n"
             "(deftemplate needed (slot title) (slot pages (default ?NONE)))\n"
             "(deftemplate listed (slot title) (multislot pages) (slot seen (default no)))\n")


with open(SCHEMA) as schema:
    FIXTURE = None if ON_POSTGRES else sqlite_file(schema.read())


# A file that a stored value run as code would remove: every case must leave it.
SENTINEL = {"sentinel": "keep\n"}


def source():
    """The files and environment that name the data sources of a case."""
    if ON_POSTGRES:
        return dict(SENTINEL), {"ODBCINI": os.environ["ODBCINI"], "ODBCSYSINI": os.environ["ODBCSYSINI"]}
    files = dict(odbc_files({"fixture": "fixture.db", "second": "second.db"}), **{"fixture.db": FIXTURE,
                                                                                  "second.db": FIXTURE})
    files.update(SENTINEL)
    return files, {"ODBCINI": "{work}/odbc.ini", "ODBCSYSINI": "{work}"}


def pp(relation, *slots):
    """What ppfact writes for a template fact: each slot on a line of its own."""
    return "(" + relation + "".join(" \n   (%s %s)" % slot for slot in slots) + ")\n"


def show_facts(relation):
    """Actions that write every fact of a template."""
    return '(do-for-all-facts ((?f %s)) TRUE (ppfact ?f wclips))' % relation


def relation_facts(relation):
    """Actions that write every fact of a relation, which the program need not name."""
    return '(progn$ (?f (get-fact-list)) (if (eq (fact-relation ?f) %s) then (ppfact ?f wclips)))' % relation


def no_slot(slot, template):
    """The engine's report of a fact text that gives a slot its template lacks."""
    return "\n[TMPLTDEF1] Invalid slot %s not defined in corresponding deftemplate %s.\n" % (slot, template)


def odbc_case(name, actions, body, both_sources=False, query="", status=0, **kw):
    """The rule r titles the page and runs the actions; body is the page after the
    header line, the title head included: a text, a text per build, or a function
    of the build ("current" or "earlier")."""
    files, env = source()
    files["r.clp"] = TEMPLATES + '(defrule r => (Title "T") %s)\n' % actions

    def stdout(build):
        text = body(build) if callable(body) else for_build(body, build)
        return None if text is None else HEADER + text + FOOTER
    kw["files"] = dict(SENTINEL, **kw.get("files", {}))
    case = Case(name, GET("prog_name=r.clp" + query, **env), files, status=status,
                stdout={"current": stdout("current"), "earlier": stdout("earlier")}, **kw)
    case.both_sources = both_sources
    return case


def error(message):
    """The error page after the title, for one build."""
    return lambda build: error_section(message, before_title=False, build=build)


NOT_OPENED = error("Error opening ODBC database")
NOT_POPULATED = error("Error opening populating recordset")
FIRST_LINE = "First argument to FUNCTION (the ODBC connection) must be a string"
SECOND_LINE = "Second argument to FUNCTION (the template name) must be a string"
FIRST_ERROR = "First argument to FUNCTION (the ODBC connection) must be a string"
SECOND_ERROR = "Second argument to FUNCTION must be the query string"
THIRD_LINE = "Third argument to FUNCTION (the query string) must be a string"
REFUSED_NAME = "ODBCOpen: Data source name refused: it is empty or holds one of []{}(),;?*=!@\\"
PWNED = '(printout wclips "pwned " (length$ (find-all-facts ((?f pwned)) TRUE)) crlf)'
INITIAL = '(printout wclips "initial:" (length$ (find-all-facts ((?f initial-fact)) TRUE)) crlf)'
RETRACT_INITIAL = '(do-for-all-facts ((?f initial-fact)) TRUE (retract ?f))'
NOT_INTEGER = ("\n[CSTRNCHK1] A literal slot value found in the assert command\n"
               "does not match the allowed types for slot title.\n")
MODULE_NAMED = "\n[MODULDEF1] Illegal use of the module specifier.\n"
RULE_CODE_COLUMN = '\\"Title\\" AS \\"pages (assert (pwned)))(title\\"'
DIGITS = "0123456789" * 20

CASES = [
    # Template facts: one per row, a slot per column holding a value, every value a string.
    odbc_case("AssertSQL asserts a template fact per row, slot names lowered",
              show('(AssertSQL "fixture" book "SELECT * FROM Books ORDER BY \\"PAGES\\"")') + show_facts("book"),
              T + "0\n" + pp("book", ("title", '"Emma"'), ("pages", '"320"'))
              + pp("book", ("title", '"Dune"'), ("pages", '"412"')), both_sources=True),
    odbc_case("a NULL or empty value gives no slot; quotes and backslashes are escaped",
              show('(AssertSQL "fixture" "order" "SELECT Id, Customer, Note FROM Orders ORDER BY Id")')
              + show_facts("order"),
              T + "0\n" + pp("order", ("id", '"7"'), ("customer", '"Smith"'), ("note", "nil"))
              + pp("order", ("id", '"8"'), ("customer", '"Say "hi" \\ bye"'), ("note", "nil")),
              both_sources=True),
    odbc_case("a value of exactly nil gives no slot, NIL does; the earlier build keeps nil",
              show('(AssertSQL "fixture" word "SELECT * FROM Words ORDER BY Id")') + show_facts("word"),
              {"current": T + "0\n" + pp("word", ("id", '"1"'), ("word", "nil"))
               + pp("word", ("id", '"2"'), ("word", '"NIL"')) + pp("word", ("id", '"3"'), ("word", "nil")),
               "earlier": T + "0\n" + pp("word", ("id", '"1"'), ("word", '"nil"'))
               + pp("word", ("id", '"2"'), ("word", '"NIL"')) + pp("word", ("id", '"3"'), ("word", "nil"))},
              both_sources=True),
    odbc_case("numbers come as the driver's text, long values cut to 127 characters",
              show('(AssertSQL "fixture" measure "SELECT * FROM Measures")')
              + show('(AssertSQL "fixture" text "SELECT Body FROM Texts")') + show_facts("measure") + show_facts("text"),
              T + "0\n0\n" + pp("measure", ("id", '"42"'), ("amount", '"3.5"'))
              + pp("text", ("body", '"%s"' % DIGITS[:127])), both_sources=True),
    odbc_case("a query without rows asserts nothing and gives 0",
              show('(AssertSQL "fixture" book "select * from Books where 1 = 0")') + show_facts("book"), T + "0\n",
              both_sources=True),
    odbc_case("a column named like rule code runs nothing; the row is left out and logged",
              show('(AssertSQL "fixture" book "SELECT \\"Title\\" AS \\"pages (assert (pwned)))(title\\" '
                     'FROM Books WHERE \\"PAGES\\" = 412")') + show_facts("book") + PWNED,
              T + "0\npwned 0\n", both_sources=True,
              log="Row fact left out: template book has no slot pages (assert (pwned)))(title\n"),
    odbc_case("a template name like rule code runs nothing; the rows are left out, logged once",
              show('(AssertSQL "fixture" "book (assert (pwned))" "SELECT * FROM Books")') + PWNED,
              T + "0\npwned 0\n", both_sources=True, log="Row fact left out: no template book (assert (pwned))\n"),
    odbc_case("a stored value never runs, whatever its column is named: without the template no row is asserted",
              show('(AssertSQL "fixture" note "SELECT Upcase, Eval FROM Notes ORDER BY Upcase")') + PWNED
              + show('(length$ (get-fact-list))'),
              T + "0\npwned 0\n6\n", both_sources=True, log="Row fact left out: no template note\n"),
    odbc_case("a row with a value for a column that names no slot is left out with the engine's report, row by "
              "row; an empty value needs no slot",
              show('(AssertSQL "fixture" jot "SELECT Upcase, Eval FROM Notes ORDER BY Upcase")')
              + show('(AssertSQL "fixture" jot "SELECT Customer AS Upcase, Note AS Eval FROM Orders ORDER BY Id")')
              + show_facts("jot") + PWNED,
              T + 2 * no_slot("eval", "jot") + "0\n0\n" + pp("jot", ("upcase", '"Smith"'))
              + pp("jot", ("upcase", '"Say "hi" \\ bye"')) + "pwned 0\n", both_sources=True,
              log="Row fact left out: template jot has no slot eval\n"),
    odbc_case("the report of a column that names no slot comes where the engine's reader meets it",
              show('(AssertSQL "fixture" word "SELECT Id AS Note, Id, Id FROM Words WHERE Id = 1")')
              + show('(AssertSQL "fixture" word "SELECT Id, Id, Id AS Note FROM Words WHERE Id = 1")')
              + show('(AssertSQL "fixture" typed "SELECT \\"PAGES\\" AS Extra, \\"Title\\" FROM Books '
                     'WHERE \\"PAGES\\" = 412")')
              + show('(AssertSQL "fixture" typed "SELECT \\"Title\\", \\"PAGES\\" AS Extra FROM Books '
                     'WHERE \\"PAGES\\" = 412")')
              + '(printout wclips (length$ (get-fact-list)) crlf)',
              T + no_slot("note", "word") + "0\n\n[PRNTUTIL5] The slot id has already been parsed.\n0\n"
              + no_slot("extra", "typed") + "0\n" + NOT_INTEGER + "0\n6\n", both_sources=True,
              log=2 * "Row fact left out: template word has no slot note\n"
                  + 2 * "Row fact left out: template typed has no slot extra\n"),
    odbc_case("a stored value fills its slot as it is, as a string, and the slot's default stays",
              show('(AssertSQL "fixture" listed "SELECT Upcase AS Title, Eval AS Pages FROM Notes ORDER BY Upcase")')
              + show_facts("listed") + PWNED,
              T + "0\n" + pp("listed", ("title", '"quiet"'), ("pages", '"(assert (pwned))"'), ("seen", "no"))
              + pp("listed", ("title", '"sure"'), ("pages", '"(remove "sentinel")"'), ("seen", "no")) + "pwned 0\n",
              both_sources=True),
    odbc_case("what the engine refuses in a template fact it reports as it always did, row by row, and goes on",
              show('(AssertSQL "fixture" typed "SELECT \\"Title\\" FROM Books")')
              + show('(AssertSQL "fixture" needed "SELECT \\"Title\\" FROM Books")')
              + show('(AssertSQL "fixture" book "SELECT \\"Title\\", \\"Title\\" FROM Books")')
              + show('(AssertSQL "fixture" word "SELECT Id, Id AS Word, Id FROM Words WHERE Id = 1")')
              + '(printout wclips (length$ (get-fact-list)) crlf)',
              T + 2 * ("\n[CSTRNCHK1] A literal slot value found in the assert command\n"
                       "does not match the allowed types for slot title.\n") + "0\n"
              + 2 * "\n[TMPLTRHS1] Slot pages requires a value because of its (default ?NONE) attribute.\n" + "0\n"
              + 2 * "\n[PRNTUTIL5] The slot title has already been parsed.\n" + "0\n"
              + "\n[PRNTUTIL5] The slot id has already been parsed.\n0\n6\n", both_sources=True),
    odbc_case("without the template a row without any usable value asserts the fact of the name alone",
              show('(AssertSQL "fixture" blank "SELECT Note FROM Orders ORDER BY Id")')
              + show('(AssertSQL "fixture" wordless "SELECT Word FROM Words WHERE Id <> 2 ORDER BY Id")')
              + show('(AssertSQL "fixture" "not" "SELECT Note FROM Orders ORDER BY Id")')
              + show('(AssertSQL "fixture" "blank (assert (pwned))" "SELECT Note FROM Orders")')
              + relation_facts("blank") + relation_facts("wordless") + PWNED,
              T + "0\n0\n" + 2 * special_relation("not") + "0\n0\n(blank)\n(wordless)\npwned 0\n",
              both_sources=True,
              log={"current": "Row fact left out: no template blank (assert (pwned))\n",
                   "earlier": "Row fact left out: no template wordless\n"
                              "Row fact left out: no template blank (assert (pwned))\n"}),
    odbc_case("a template named with its module is refused row by row, as the engine's reader refuses the relation",
              show('(AssertSQL "fixture" "MAIN::book" "SELECT * FROM Books")')
              + show('(AssertSQL "fixture" "MAIN::blank" "SELECT Note FROM Orders WHERE Id = 7")')
              + show_facts("book") + '(printout wclips (length$ (get-fact-list)) crlf)',
              T + 2 * MODULE_NAMED + "0\n" + MODULE_NAMED + "0\n6\n", both_sources=True),
    odbc_case("under the error tolerance a refused or left-out row brings a retracted initial fact back",
              "".join(RETRACT_INITIAL + show(call) + INITIAL for call in (
                  '(AssertSQL "fixture" typed "SELECT \\"Title\\" FROM Books")',
                  '(ReportErrors TRUE)',
                  '(AssertSQL "fixture" typed "SELECT \\"Title\\" FROM Books")',
                  '(AssertSQL "fixture" jot "SELECT Upcase, Eval FROM Notes ORDER BY Upcase")',
                  '(AssertSQL "fixture" needed "SELECT \\"Title\\" FROM Books")',
                  '(AssertSQL "fixture" note "SELECT Upcase, Eval FROM Notes")',
                  '(AssertSQL "fixture" book "SELECT %s FROM Books")' % RULE_CODE_COLUMN,
                  '(AssertSQL "fixture" "book (assert (pwned))" "SELECT Note FROM Orders")',
                  '(AssertSQL "fixture" "MAIN::book" "SELECT * FROM Books")',
                  '(AssertSQL "fixture" blank "SELECT Note FROM Orders")',
                  '(AssertSQL "fixture" book "SELECT * FROM Books")',
                  '(AssertSQL "fixture" book "SELECT * FROM Books")')) + PWNED,
              T + NOT_INTEGER * 2 + "0\ninitial:0\n" + "\ninitial:0\n" + NOT_INTEGER * 2 + "0\ninitial:1\n"
              + 2 * no_slot("eval", "jot") + "0\ninitial:1\n"
              + 2 * "\n[TMPLTRHS1] Slot pages requires a value because of its (default ?NONE) attribute.\n"
              + "0\ninitial:1\n" + 3 * "0\ninitial:1\n" + 2 * MODULE_NAMED + "0\ninitial:1\n"
              + 3 * "0\ninitial:0\n" + "pwned 0\n",
              builds="current", both_sources=True,
              log="Row fact left out: template jot has no slot eval\n"
                  "Row fact left out: no template note\n"
                  "Row fact left out: template book has no slot pages (assert (pwned)))(title\n"
                  "Row fact left out: no template book (assert (pwned))\n"),

    # What the recordset refuses, and connections that fail.
    odbc_case("a statement other than a SELECT is refused before it runs",
              show('(AssertSQL "fixture" book "UPDATE Books SET \\"PAGES\\" = 1")')
              + show('(AssertSQL "fixture" book " SELECT * FROM Books")')
              + show('(AssertSQL "fixture" book "SELECT * FROM Books WHERE \\"PAGES\\" = 1")'),
              then(T, NOT_POPULATED, "-250\n", NOT_POPULATED, "-250\n0\n"), both_sources=True),
    odbc_case("a query the data source refuses",
              show('(AssertSQL "fixture" book "SELECT * FROM NoSuchTable")'), then(T, NOT_POPULATED, "-250\n"),
              both_sources=True),
    odbc_case("an undefined data source",
              show('(AssertSQL "nosuch" book "SELECT * FROM Books")'), then(T, NOT_OPENED, "-1\n"),
              both_sources=True),
    odbc_case("a data source name holding a connection attribute is refused",
              show('(AssertSQL "fixture;Driver=SQLite3;Database=other.db" book "SELECT * FROM Books")')
              + show('(AssertSQL "" book "SELECT * FROM Books")')
              + show('(QueryODBC "{fixture}" "DELETE FROM Books")')
              + show('(AssertSQL "fixture" book "SELECT * FROM Books WHERE \\"PAGES\\" = 320")') + show_facts("book"),
              then(T, NOT_OPENED, "-1\n", NOT_OPENED, "-1\n", NOT_OPENED, "-1\n0\n",
                   pp("book", ("title", '"Emma"'), ("pages", '"320"'))), both_sources=True),
    odbc_case("OpenDatabase refuses such a name too, before the driver manager sees it",
              show('(OpenDatabase "ODBC" "fixture;Database=other.db")') + show('(OpenDatabase "ODBC" "")'),
              then(T, error(REFUSED_NAME), "0\n", error(REFUSED_NAME), "0\n"), both_sources=True),
    odbc_case("suppress_errors silences the page, the results stay",
              show('(AssertSQL "nosuch" book "SELECT * FROM Books")')
              + show('(QueryODBC "fixture" "DELETE FROM NoSuchTable")'), T + "-1\n-1\n",
              query="&suppress_errors=1"),

    # Argument lines in the page; nothing is opened.
    odbc_case("AssertSQL without arguments", show("(AssertSQL)"), T + FIRST_LINE + "0\n"),
    odbc_case("AssertSQL with the data source as a symbol",
              show('(AssertSQL fixture book "SELECT * FROM Books")'),
              T + type_message("FUNCTION", 1, "string") + FIRST_LINE + HALT),
    odbc_case("AssertSQL with one or two arguments",
              show('(AssertSQL "fixture")') + show('(AssertSQL "fixture" book)'),
              T + SECOND_LINE + "0\n" + THIRD_LINE + "0\n"),
    odbc_case("AssertSQL with a number as template name",
              show('(AssertSQL "fixture" 12 "SELECT * FROM Books")'),
              T + not_text_message("AssertSQL", 2) + SECOND_LINE + HALT),
    odbc_case("AssertSQL with a number as query",
              show('(AssertSQL "fixture" book 12)'), T + not_text_message("AssertSQL", 3) + THIRD_LINE + HALT),

    # QueryODBC: a statement for its effect, seen by a later query.
    odbc_case("QueryODBC changes data that a later AssertSQL sees",
              show('(QueryODBC "fixture" "INSERT INTO Scratch VALUES (1, \'one\')")')
              + show('(AssertSQL "fixture" scratch "SELECT * FROM Scratch")')
              + show('(QueryODBC "fixture" "DELETE FROM Scratch")') + show_facts("scratch"),
              T + "0\n0\n0\n" + pp("scratch", ("id", '"1"'), ("label", '"one"')), both_sources=True),
    odbc_case("a statement the data source refuses",
              show('(QueryODBC "fixture" "DELETE FROM NoSuchTable")'),
              then(T, error("Database error processing ODBC query DELETE FROM NoSuchTable"), "-1\n"),
              both_sources=True),
    odbc_case("QueryODBC on an undefined data source", show('(QueryODBC "nosuch" "DELETE FROM Books")'),
              then(T, NOT_OPENED, "-1\n"), both_sources=True),
    odbc_case("QueryODBC with no or one argument",
              show("(QueryODBC)") + show('(QueryODBC "fixture")'),
              then(T, error(FIRST_ERROR), "400\n", error(SECOND_ERROR), "401\n")),
    odbc_case("QueryODBC with the data source as a symbol", show('(QueryODBC fixture "x")'),
              then(T, type_message("FUNCTION", 1, "string"), error(FIRST_ERROR), HALT)),
    odbc_case("QueryODBC with a number as statement", show('(QueryODBC "fixture" 12)'),
              then(T, type_message("FUNCTION", 2, "string"), error(SECOND_ERROR), HALT)),
    odbc_case("two data sources in one request each get their own connection",
              show('(QueryODBC "second" "INSERT INTO Scratch VALUES (2, \'two\')")')
              + show('(AssertSQL "fixture" scratch "SELECT * FROM Scratch")')
              + show('(AssertSQL "second" scratch "SELECT * FROM Scratch")') + show_facts("scratch"),
              T + "0\n0\n0\n" + pp("scratch", ("id", '"2"'), ("label", '"two"'))),

    # The earlier build's step lines.
    odbc_case("the earlier build traces QueryODBC and AssertSQL",
              show('(QueryODBC "fixture" "DELETE FROM Scratch")')
              + show('(QueryODBC "nosuch" "DELETE FROM Scratch")')
              + show('(AssertSQL "fixture" book "SELECT * FROM Books WHERE 1 = 0")'),
              then(T, "0\n", NOT_OPENED, "-1\n0\n"), builds="earlier",
              files={"test.txt": trace("@4", "@3", "will open db", "fixture", "will create create",
                                       "DELETE FROM Scratch", "will close", "done?", "@4", "@3", "will open db",
                                       "nosuch", "Error opening ODBC database", "@5", "@6")}),
]

if ON_POSTGRES:
    CASES = [case for case in CASES if case.both_sources]
