"""ODBC data sources by handle: OpenDatabase, IsDatabaseOpen and CloseDatabase of
ODBC entries, and the ODBC paths of AssertTable and DoSQL, through the real
driver manager and the SQLite ODBC driver, over the same fixture file that
the DAO cases read.
"""

import os

from cgicase import both
from pagecase import trace
from dbfixture import FILES, ODBC_ENV, OPEN, db_case, lines, odbc_files, page_error, show, sqlite_file, then

SOURCES = dict(FILES, **odbc_files({"shop": "shop.db", "empty": "empty.db"}))
SOURCES["empty.db"] = sqlite_file("CREATE TABLE Orders (Id INTEGER, Name TEXT, Note TEXT);")
QUOTES = dict(SOURCES, **{"shop.db": sqlite_file(
    "CREATE TABLE Orders (Id INTEGER, Name TEXT, Note TEXT);"
    "INSERT INTO Orders VALUES (1, 'Say \"hi\" \\ bye', '  padded  '), (2, '', NULL);")})
ODBC = '(OpenDatabase "ODBC" "shop")'


def odbc_case(name, actions, body, fixtures=SOURCES, **kw):
    env = dict(ODBC_ENV, **kw.pop("env", {}))
    return db_case(name, actions, body, fixtures, env=env, **kw)


CASES = [
    odbc_case("an ODBC data source opens by name; IsDatabaseOpen and CloseDatabase answer for it",
              show(ODBC) + show("(IsDatabaseOpen 0)") + "(CloseDatabase 0)" + show("(IsDatabaseOpen 0)"),
              lines("1", "1", "0")),
    odbc_case("the same query through DAO and through ODBC",
              OPEN + ODBC + '(AssertTable 0 "SELECT * FROM Orders WHERE Id < 9") '
              '(AssertTable 1 "SELECT * FROM Orders WHERE Id < 9")',
              both(lambda build: lines('(record Orders 7 "Smith" NULL)', '(record Orders 8 "Jones" "ok")',
                                       '(record Orders "7 Smith %s ")' % ("nil" if build == "current" else ""),
                                       '(record Orders "8 Jones ok ")'))),
    odbc_case("ODBC column texts are escaped inside the one string; an empty one is nil (earlier build: left empty)",
              ODBC + '(AssertTable 0 "SELECT * FROM Orders")',
              {"current": lines('(record Orders "1 Say \\"hi\\" \\\\ bye   padded ")', '(record Orders "2 nil nil ")'),
               "earlier": lines('(record Orders "1 Say \\"hi\\" \\\\ bye   padded ")', '(record Orders "2   ")')},
              QUOTES),
    odbc_case("DoSQL runs a statement through the connection, and a later query sees it",
              ODBC + show('(DoSQL 0 "DELETE FROM Orders WHERE Id > 7")') + '(AssertTable 0 "SELECT Id FROM Orders")',
              lines("1", '(record Orders "7 ")')),
    odbc_case("a failing ODBC statement reaches DoSQL's handler",
              ODBC + show('(DoSQL 0 "DELETE FROM Nowhere")'),
              then(page_error("error in loading DAO facts:"), "1\n")),
    odbc_case("an ODBC SELECT that the data source rejects asserts nothing (earlier build: its own words)",
              ODBC + show('(AssertTable 0 "SELECT * FROM Nowhere")'),
              lambda build: then(page_error("error in ODBC:" if build == "current" else "error in DAO:"), "1\n")(build)),
    odbc_case("an ODBC query without rows asserts nothing",
              '(OpenDatabase "ODBC" "empty")' + show('(AssertTable 0 "SELECT * FROM Orders")'), lines("1")),
    odbc_case("a data source that is not defined",
              show('(OpenDatabase "ODBC" "nowhere")') + show(ODBC) + show("(IsDatabaseOpen 0)"),
              then(page_error("ODBCOpen: [unixODBC][Driver Manager]Data source name not found and no default driver "
                              "specified"), lines("0", "1", "1"))),
    odbc_case("with NODAO set, ODBC data sources still open and answer queries",
              show(ODBC) + '(AssertTable 0 "SELECT Id FROM Orders WHERE Id = 7")',
              lines("1", '(record Orders "7 ")'), env={"NODAO": "1"}),
    odbc_case("DAO functions refuse an ODBC handle, naming themselves",
              ODBC + show('(OpenTable "Orders" 0)') + show('(DAOAssertSQL 0 "SELECT * FROM Orders" x)'),
              then(page_error("OpenTable: the database handle 0 names no open DAO database"), "0\n",
                   page_error("DAOAssertSQL: the database handle 0 names no open DAO database"), "0\n")),
    odbc_case("a table whose database entry was reused by an ODBC source is refused",
              OPEN + '(OpenTable "Orders" 0) (CloseDatabase 0)' + ODBC + show("(TableAtEnd 0)"),
              then(page_error("TableAtEnd: the table handle 0 names no open table"), "1\n")),
    # The entry of the table's database is filled again by an ODBC source: the
    # table is read through its own recordset, TableAtEnd answers 1 and
    # NextRecord moves nothing.
    odbc_case("a table whose database entry is filled again by an ODBC source",
              OPEN + OPEN + '(OpenTable "Orders" 1) (CloseDatabase 0)' + ODBC + show("(IsDatabaseOpen 1)")
              + show("(TableAtEnd 0)") + show("(ReadRecord 0)") + show("(NextRecord 0)") + show("(TableAtEnd 0)")
              + '(ReadRecord 0) (AssertTable 1 "SELECT Id FROM Orders WHERE Id = 9")',
              lines("1", "1", "1", "1", "1", '(record Orders 7 "Smith" NULL)', '(record Orders "9 ")')),
    odbc_case("the eleventh ODBC source is refused, and DAO goes on",
              '(loop-for-count 10 do %s)' % ODBC + show(ODBC) + "(CloseDatabase 9)" + show(OPEN)
              + '(AssertTable 9 "SELECT Id FROM Orders WHERE Id = 8")',
              then(page_error("Too many databases are open already.Prohibiting further database use."),
                   lines("0", "1", "(record Orders 8)"))),
    odbc_case("the earlier build traces the ODBC steps into test.txt",
              ODBC + '(AssertTable 0 "SELECT Id FROM Orders WHERE Id = 7") (DoSQL 0 "DELETE FROM Orders WHERE Id = 9")',
              lines('(record Orders "7 ")'), builds="earlier",
              files={"test.txt": trace(
                  "opening ", "about to make new ODBC for ", "shop", "opened ODBC db",
                  "Open succeeded", "at 2", "field count = 1", '(record Orders "', "100", "got result = 1",
                  "0", "DELETE FROM Orders WHERE Id = 9", "Sql done", "got result in call", "done with DAOexecutesql")}),
]

# Under tests/odbc/postgres.py the data source "fixture" is a private PostgreSQL
# server loaded with tests/odbc/schema.sql; the main paths run against it.
if os.environ.get("KESTRELON_ODBC_SOURCE") == "postgres":
    PG_ENV = {name: os.environ[name] for name in ("ODBCINI", "ODBCSYSINI")}
    FIXTURE = '(OpenDatabase "ODBC" "fixture")'

    def pg_case(name, actions, body):
        return db_case(name, actions, body, {}, env=PG_ENV)

    CASES = [
        pg_case("PostgreSQL: a data source opens by handle and closes",
                show(FIXTURE) + show("(IsDatabaseOpen 0)") + "(CloseDatabase 0)" + show("(IsDatabaseOpen 0)"),
                lines("1", "1", "0")),
        pg_case("PostgreSQL: AssertTable asserts one string of column texts per row",
                FIXTURE + '(AssertTable 0 "SELECT Id, Customer, Note FROM Orders ORDER BY Id")',
                both(lambda build: lines(*(text.replace("nil", "" if build == "earlier" else "nil") for text in (
                    '(record Orders "7 Smith nil ")', '(record Orders "8 Say \\"hi\\" \\\\ bye nil ")'))))),
        pg_case("PostgreSQL: DoSQL changes data that a later query sees",
                FIXTURE + show('(DoSQL 0 "INSERT INTO Scratch VALUES (5, \'five\')")')
                + '(AssertTable 0 "SELECT * FROM Scratch WHERE Id = 5")'
                + show('(DoSQL 0 "DELETE FROM Scratch WHERE Id = 5")')
                + '(AssertTable 0 "SELECT * FROM Scratch WHERE Id = 5")',
                lines("1", "1", '(record Scratch "5 five ")')),
        pg_case("PostgreSQL: a refused statement reaches DoSQL's handler",
                FIXTURE + show('(DoSQL 0 "DELETE FROM Nowhere")'),
                then(page_error("error in loading DAO facts:"), "1\n")),
    ]
