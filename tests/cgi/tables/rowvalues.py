"""Awkward database texts reach the rules exact through every row-fact path:
DAO AssertTable, DAOAssertSQL and ReadRecord, ODBC AssertTable (all columns
in one string) and AssertSQL (template slots), over a real SQLite file and the
SQLite ODBC driver. Each row's value is written back into the page between
brackets, so the page holds the value's bytes as the rules see them.

Where the engine's reader has to read a row (a fact name that is not one plain
symbol), a text holding a backspace, which the reader would change, is left
out and logged instead.
"""

from cgicase import FOOTER, GET, HEADER, Case
from dbfixture import odbc_files, sqlite_file

# (SQL expression, the text the rules must see); rows are read in this order.
VALUES = [
    ("'back' || char(8) || 'space'", "back\bspace"),
    ("'tab' || char(9) || 'lf' || char(10) || 'cr' || char(13) || '.'", "tab\tlf\ncr\r."),
    ("char(1) || char(27) || char(127) || char(31)", "\x01\x1b\x7f\x1f"),
    ("'say \"hi\" \\ bye \\\"'", 'say "hi" \\ bye \\"'),
    ("'it''s'", "it's"),
    ("CAST(X'FFFE80C0' AS TEXT) || 'z'", "\xff\xfe\x80\xc0z"),
    ("'(assert (pwned)) ?x $?y ;'", "(assert (pwned)) ?x $?y ;"),
    ("'nil'", "nil"),  # AssertSQL gives it no slot (the earlier build does): the slot reads nil either way
]
BACKSPACE = 1  # the Id of the row that holds a backspace

SQL = "CREATE TABLE Awk (Id INTEGER, Val TEXT);\n" + "".join(
    "INSERT INTO Awk VALUES (%d, %s);\n" % (i, expression) for i, (expression, _) in enumerate(VALUES, 1))
FILES = dict(odbc_files({"awk": "awk.db"}), **{"awk.db": sqlite_file(SQL)})
ENV = {"ODBCINI": "{work}/odbc.ini", "ODBCSYSINI": "{work}"}
DAO = '(OpenDatabase "DAO" "awk.db")'
ODBC = '(OpenDatabase "ODBC" "awk")'
SHOWN_LAST = '(printout wclips "[" (nth$ (length$ ?f:implied) ?f:implied) "]" crlf)'
PWNED = "(deftemplate pwned)\n(defrule pwned (pwned) => (printout wclips \"PWNED\" crlf))\n"


def written(skip=(), last_blank=False):
    """The page lines of the rows, in order; the rows of skip are not there."""
    return "".join("[%s%s]\n" % (text, " " if last_blank else "")
                   for i, (_, text) in enumerate(VALUES, 1) if i not in skip)


def left_out(name):
    return "Row fact left out: its text holds a backspace: %s\n" % name


def rows_case(name, actions, shown, page, log="", relation="record", pattern="(record $?)", extra=""):
    """Rule r runs the actions; a later rule writes what shown gives of each fact."""
    rules = (PWNED + extra + "(defrule r => %s)\n" % actions +
             "(defrule w (declare (salience -10)) (exists %s) => (do-for-all-facts ((?f %s)) TRUE %s))\n"
             % (pattern, relation, shown))
    return Case(name, GET("prog_name=r.clp", **ENV), dict(FILES, **{"r.clp": rules}),
                stdout=HEADER + page + FOOTER, log=log)


CASES = [
    rows_case("DAO AssertTable: every text arrives exact, a backspace and invalid UTF-8 included",
              DAO + '(AssertTable 0 "SELECT Val FROM Awk ORDER BY Id")', SHOWN_LAST, written()),
    rows_case("DAOAssertSQL: every text arrives exact",
              DAO + '(DAOAssertSQL 0 "SELECT Val FROM Awk ORDER BY Id" awk)', SHOWN_LAST, written()),
    rows_case("ReadRecord: every text arrives exact",
              DAO + '(OpenTable "Awk" 0) (while (= (TableAtEnd 0) 0) (ReadRecord 0) (NextRecord 0))',
              SHOWN_LAST, written()),
    rows_case("ODBC AssertTable: every text arrives exact inside the row's one string",
              ODBC + '(AssertTable 0 "SELECT Val FROM Awk ORDER BY Id")', SHOWN_LAST, written(last_blank=True)),
    rows_case("a row written by QueryODBC and read back through DAO arrives exact",
              '(QueryODBC "awk" "UPDATE Awk SET Val = \'QueryODBC\' || char(8) || \'!\' WHERE Id = 2")' + DAO +
              '(AssertTable 0 "SELECT Val FROM Awk WHERE Id = 2")', SHOWN_LAST, "[QueryODBC\b!]\n"),
    rows_case("a fact name the reader reads as an instance name: the reader asserts the rows, the backspace "
              "row is left out and logged",
              DAO + '(AssertTable 0 "SELECT Val FROM [Awk] ORDER BY Id")', SHOWN_LAST, written(skip={BACKSPACE}),
              log=left_out("record [Awk]")),
    rows_case("AssertSQL: the template facts are made from the values, every text exact, a backspace included",
              '(AssertSQL "awk" awk "SELECT Id, Val FROM Awk ORDER BY Id")',
              '(printout wclips "[" (fact-slot-value ?f val) "]" crlf)',
              written(), log="", relation="awk", pattern="(awk)", extra="(deftemplate awk (slot id) (slot val))\n"),
]
