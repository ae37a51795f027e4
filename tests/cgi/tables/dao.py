"""DAO databases: SQLite files opened by handle, tables walked row by row, SQL and row facts.

Every case builds its SQLite files from SQL text, runs one rule that calls the
functions (their results written into the page with show) and then writes the
record facts in fact order, as the engine reads them back.
"""

import os
import sqlite3
from urllib.parse import urlencode

from cgicase import POST, Case
from dbfixture import FILES, OPEN, SHOP, dao_error, db_case, lines, missing, page_error, show, sqlite_file, then
from pagecase import HALTED, count_message, trace

ORDERS = ['(record Orders 7 "Smith" NULL)', '(record Orders 8 "Jones" "ok")', '(record Orders 9 "Brown" "x")']

WALK = '(while (= (TableAtEnd 0) 0) (ReadRecord 0) (NextRecord 0))'

NO_DAO = "DAO could not initialize when application started"
NO_FROM = "AssertTable: the statement has no upper-case FROM followed by a table name"

CASES = [
    # Walking a table.
    db_case("a table walked with OpenTable, TableAtEnd, ReadRecord and NextRecord",
            show(OPEN) + show('(OpenTable "Orders" 0)') + WALK + show("(TableAtEnd 0)"),
            lines("1", "1", "1", *ORDERS), FILES),
    db_case("an empty table is at its end at once",
            OPEN + show('(OpenTable "Empty" 0)') + show("(TableAtEnd 0)"), lines("1", "1"), FILES),
    db_case("a table whose name holds a blank",
            OPEN + '(OpenTable "Order Details" 0) (ReadRecord 0)', lines("(record Order Details 7 2)"), FILES),
    db_case("ReadRecord at the end asserts the fact without values after the DAO error",
            OPEN + '(OpenTable "Empty" 0)' + show("(ReadRecord 0)"),
            then(dao_error("There is no current record.", 3021), lines("1", "(record Empty)")), FILES),
    db_case("NextRecord past the last row is a DAO error and 0",
            OPEN + '(OpenTable "Empty" 0)' + show("(NextRecord 0)"),
            then(dao_error("There is no current record.", 3021), lines("0")), FILES),

    # AssertTable and DAOAssertSQL.
    db_case("AssertTable names the facts after the word after FROM",
            OPEN + show('(AssertTable 0 "SELECT * FROM Orders WHERE Id > 7")'), lines("1", *ORDERS[1:]), FILES),
    db_case("AssertTable of a bracketed name with a blank takes its part before the blank",
            OPEN + '(AssertTable 0 "SELECT * FROM [Order Details]")', lines("(record [Order 7 2)"), FILES),
    db_case("a word after FROM like rule code names the facts as a string; only a blank ends FROM",
            OPEN + '(AssertTable 0 "SELECT Id FROM (SELECT Id FROM Orders WHERE Id = 7)")'
            + show('(AssertTable 0 "SELECT Id FROM\t(assert\t(x))")'),
            then(page_error(NO_FROM), "0\n", '(record "(SELECT" 7)\n'), FILES),
    db_case("AssertTable takes the first FROM also inside a longer word",
            OPEN + '(AssertTable 0 "SELECT Name, FROMAGE FROM Cheese")', lines('(record FROM "Brie" "oui")'), FILES),
    db_case("AssertTable of a query without rows asserts nothing and returns 1",
            OPEN + show('(AssertTable 0 "SELECT * FROM Empty")'), lines("1"), FILES),
    db_case("AssertTable without an upper-case FROM is refused",
            OPEN + show('(AssertTable 0 "select * from Orders")') + show('(AssertTable 0 "SELECT 1 FROM")'),
            then(page_error(NO_FROM), "0\n", page_error(NO_FROM), "0\n"), FILES),
    db_case("AssertTable of an expression query: values keep their stored types",
            OPEN + '(AssertTable 0 "SELECT 1 + 1, \'a\' || \'b\', 2.5 * 2, NULL FROM Orders WHERE Id = 7")',
            lines('(record Orders 2 "ab" 5.0 NULL)'), FILES),
    db_case("a statement the engine rejects shows the DAO error and asserts nothing",
            OPEN + show('(AssertTable 0 "SELECT * FROM Nowhere")'),
            then(dao_error("There is no table or query named 'Nowhere'.", 3078), lines("1")), FILES),
    db_case("DAOAssertSQL names the facts after its third argument",
            OPEN + show('(DAOAssertSQL 0 "SELECT Id FROM Orders" ord)'),
            lines("1", "(record ord 7)", "(record ord 8)", "(record ord 9)"), FILES),
    db_case("DAOAssertSQL with two arguments",
            OPEN + show('(DAOAssertSQL 0 "SELECT Id FROM Orders")'),
            then(missing("DAOAssertSQL", 3), page_error("DAOAssertSQL takes 3 arguments"), HALTED), FILES),
    db_case("a name built to look like rule code stays a value",
            OPEN + '(DAOAssertSQL 0 "SELECT Id FROM Orders WHERE Id = 7" "x) (assert (owned")',
            lines('(record "x)" "(assert" "(owned" 7)'), FILES),

    # DoSQL.
    db_case("DoSQL changes data that a later query sees",
            OPEN + show('(DoSQL 0 "UPDATE Orders SET Name = \'Green\' WHERE Id = 8")')
            + show('(DoSQL 0 "DELETE FROM Orders WHERE Id = 9")')
            + show('(DoSQL 0 "INSERT INTO Orders VALUES (10, \'White\', NULL)")')
            + '(AssertTable 0 "SELECT * FROM Orders")',
            lines("1", "1", "1", ORDERS[0], '(record Orders 8 "Green" "ok")', '(record Orders 10 "White" NULL)'),
            FILES),
    # A file size limit refuses the write: the full-disk error, the table as it was.
    db_case("DoSQL past a file size limit: the full-disk error, nothing changed",
            OPEN + show('(DoSQL 0 "INSERT INTO Orders VALUES (10, hex(zeroblob(100000)), NULL)")')
            + '(AssertTable 0 "SELECT * FROM Orders")',
            then(dao_error("The disk or memory is full.", 3035), lines("1", *ORDERS)), FILES,
            files={"shop.db-journal": None}, limits={"RLIMIT_FSIZE": 40000}),
    db_case("DoSQL with SELECT in upper case behaves as AssertTable",
            OPEN + show('(DoSQL 0 "SELECT * FROM Orders WHERE Id = 7")'), lines("1", ORDERS[0]), FILES),
    db_case("DoSQL with select in lower case goes to the statement path",
            OPEN + show('(DoSQL 0 "select * from Orders")'),
            then(dao_error("A statement that returns rows cannot be executed; open it as a recordset.", 3065), "1\n"),
            FILES),
    db_case("DoSQL with a second statement refuses both",
            OPEN + show('(DoSQL 0 "DELETE FROM Orders; DROP TABLE Orders")')
            + '(AssertTable 0 "SELECT * FROM Orders")',
            then(dao_error("Only one statement may be given: text follows the end of the statement.", 3142),
                 lines("1", *ORDERS)), FILES),
    db_case("DoSQL with one argument",
            OPEN + show('(DoSQL 0)'), then(page_error("DoSQL takes 2 arguments"), "0\n"), FILES),
    db_case("a failing statement shows the DAO error and DoSQL returns 1",
            OPEN + show('(DoSQL 0 "DELETE FROM Nowhere")'),
            then(dao_error("There is no table or query named 'Nowhere'.", 3078), "1\n"), FILES),
]

LONG_TEXT = "abcdefghij" * 300

TYPES_SQL = """
CREATE TABLE Types (Flag BOOLEAN, Small BYTE, Short SMALLINT, Whole INTEGER, Money CURRENCY, Single SINGLE,
                    Real DOUBLE, Born DATE, Bin BINARY, Name TEXT, Picture LONGBINARY, Notes MEMO, Guid GUID);
INSERT INTO Types VALUES (1, 10, -5, 7, '12.34', 1.5, 0.25, '2024-06-15', x'00ff', 'say "hi" \\ ok', x'0102',
                          'memo', '{6B29FC40-CA47-1067-B31D-00DD010662DA}');
INSERT INTO Types VALUES (0, 255, 32767, -2147483648, '99999999999.9999', -0.5, 1e300, '1899-12-30 13:45:00',
                          NULL, '', NULL, NULL, NULL);
INSERT INTO Types VALUES (NULL, 300, 40000, 3000000000, 'abc', 'x', NULL, 'soon', 'text', 42, NULL, NULL, NULL);
CREATE TABLE Long (Body MEMO);
INSERT INTO Long VALUES ('%s');
CREATE TABLE Money (Amount CURRENCY);
INSERT INTO Money VALUES (0.1 + 0.2), ('1.23456'), (-0.0001), (922337203685477), ('12'), (x'01');
""" % LONG_TEXT
TYPES = {"shop.db": sqlite_file(TYPES_SQL)}

CASES += [
    # Values of every DAO field type, as the rules receive them.
    db_case("every DAO field type, NULLs, and values that do not fit their column's type",
            OPEN + '(AssertTable 0 "SELECT * FROM Types")',
            lines('(record Types TRUE 0x0A -5 7 "12.34" 1.5 0.25 "06 15 24" Array of VT_UI1 "say \\"hi\\" \\\\ ok" '
                  'Array of VT_UI1 "memo" "{6B29FC40-CA47-1067-B31D-00DD010662DA}")',
                  '(record Types FALSE 0xFF 32767 -2147483648 "99999999999.9999" -0.5 1e+300 "12 30 99" NULL "" '
                  'NULL NULL NULL)',
                  '(record Types NULL 300 40000 "3000000000" "abc" "x" NULL "soon" Array of VT_UI1 "42" NULL NULL '
                  'NULL)'), TYPES),
    db_case("a long text reaches the fact whole",
            OPEN + '(OpenTable "Long" 0) (ReadRecord 0)', lines('(record Long "%s")' % LONG_TEXT), TYPES),
    db_case("currency is read at four decimals, exactly",
            OPEN + '(AssertTable 0 "SELECT * FROM Money")',
            lines('(record Money "0.3")', '(record Money "1.2346")', '(record Money "-0.0001")',
                  '(record Money "922337203685477")', '(record Money "12")', '(record Money Array of VT_UI1)'), TYPES),

    # Opening databases.
    db_case("two opens give handles 0 and 1, each OpenDatabase returning 1",
            show(OPEN) + show('(OpenDatabase "DAO" "other.db")') + show("(IsDatabaseOpen 1)")
            + '(AssertTable 1 "SELECT * FROM Empty")',
            lines("1", "1", "1", "(record Empty 5)"),
            {"shop.db": SHOP, "other.db": sqlite_file("CREATE TABLE Empty (Id INTEGER); INSERT INTO Empty VALUES (5);")}),
    db_case("a missing file is a DAO error: the handle is taken, and no file is made",
            show('(OpenDatabase "DAO" "missing.db")') + show(OPEN) + show("(IsDatabaseOpen 0)")
            + show("(IsDatabaseOpen 1)"),
            then(dao_error("The database file 'missing.db' does not exist.", 3024), lines("1", "1", "0", "1")), FILES,
            files={"missing.db": None}),
    db_case("a file that is no database, and names that are no file path",
            show('(OpenDatabase "DAO" "r.clp")') + show('(OpenDatabase "DAO" ":memory:")')
            + show('(OpenDatabase "DAO" "file:made.db?mode=rwc")') + show('(OpenDatabase "DAO" "")'),
            then(dao_error("'r.clp' is not a database file.", 3343), "1\n",
                 dao_error("':memory:' is not a database file path.", 3044), "1\n",
                 dao_error("The database file 'file:made.db?mode=rwc' does not exist.", 3024), "1\n",
                 dao_error("'' is not a database file path.", 3044), "1\n"), FILES,
            files={"made.db": None, "file:made.db?mode=rwc": None}),
    db_case("ATTACH is refused and makes no file",
            OPEN + show('(DoSQL 0 "ATTACH DATABASE \'made.db\' AS made")'),
            then(dao_error("Not permitted: not authorized.", 3033), "1\n"), FILES, files={"made.db": None}),
    db_case("extension loading is off",
            OPEN + show('(AssertTable 0 "SELECT load_extension(\'x\') FROM Orders")'),
            then(dao_error("Not permitted: not authorized.", 3033), "1\n"), FILES),
    db_case("the kind dao in lower case names an ODBC data source",
            show('(OpenDatabase "dao" "shop.db")'),
            then(page_error("ODBCOpen: [unixODBC][Driver Manager]Data source name not found and no default driver "
                            "specified"), "0\n"), FILES),
    db_case("OpenDatabase with one argument, and with seven",
            show('(OpenDatabase "DAO")') + show('(OpenDatabase "DAO" "shop.db" 1 2 "a" "b" "c")'),
            then(missing("OpenDatabase", 2), count_message("DBOpen", "at least", 2),
                 page_error("DBOpen requires at least two arguments"), HALTED), FILES),
    db_case("seven arguments are refused, six are taken",
            show('(OpenDatabase "DAO" "shop.db" 1 2 "a" "b" "c")') + show('(OpenDatabase "DAO" "shop.db" 1 2 "a" "b")')
            + '(AssertTable 0 "SELECT * FROM Orders WHERE Id = 7")',
            then(page_error("Invalid number of arguments for DBOpen"), lines("0", "1", ORDERS[0])), FILES),
]


def two_files():
    return {"shop.db": SHOP, "a.db": sqlite_file("CREATE TABLE T (Id INTEGER); INSERT INTO T VALUES (1);"),
            "b.db": sqlite_file("CREATE TABLE T (Id INTEGER); INSERT INTO T VALUES (2);"),
            "c.db": sqlite_file("CREATE TABLE T (Id INTEGER); INSERT INTO T VALUES (3);")}


TEN = '(loop-for-count 10 do %s)' % OPEN
FORTY = '(loop-for-count 40 do (OpenTable "Orders" 0))'

CASES += [
    # NODAO.
    db_case("with NODAO set, DAO databases and tables are refused",
            show(OPEN) + show('(OpenTable "Orders" 0)') + show("(IsDatabaseOpen 0)") + show("(TableAtEnd 0)"),
            then(page_error("DAOOpen: DAO could not initialize when application started.  Prohibiting further "
                            "database access."), "0\n",
                 page_error("OpenTable: DAO could not initialize when application started.  Declaring application "
                            "done."), "0\n",
                 page_error("IsDatabaseOpen: " + NO_DAO), "0\n", page_error("TableAtEnd: " + NO_DAO), "0\n"),
            FILES, env={"NODAO": ""}),
    db_case("with NODAO set, the other DAO functions refuse with their own words",
            show("(ReadRecord 0)") + show("(NextRecord 0)") + show("(CloseTable 0)"),
            then(page_error("ReadRecord: " + NO_DAO), "0\n", page_error("NextRecord: " + NO_DAO), "0\n",
                 page_error("CloseTable: " + NO_DAO), "0\n"), FILES, env={"NODAO": "1"}),

    # The database table: its limit, and handles reused as on a stack.
    db_case("the eleventh database is refused; then DAO is prohibited (earlier build: DAO goes on)",
            TEN + show(OPEN) + show('(OpenTable "Orders" 9)') + show("(IsDatabaseOpen 9)"),
            lambda build: then(page_error("Too many databases are open already."), "0\n",
                               *((page_error("OpenTable: DAO could not initialize when application started.  "
                                             "Declaring application done."), "0\n",
                                  page_error("IsDatabaseOpen: " + NO_DAO), "0\n") if build == "current"
                                 else ("1\n", "1\n")))(build), FILES),
    db_case("after the eleventh open, a table opened before it and DoSQL's statements refuse; the row queries still "
            "read (earlier build: all go on)",
            TEN + '(OpenTable "Orders" 0)' + show(OPEN) + show("(ReadRecord 0)")
            + show('(DoSQL 0 "DELETE FROM Orders WHERE Id = 9")') + show('(AssertTable 0 "SELECT * FROM Orders")'),
            lambda build: then(page_error("Too many databases are open already."), "0\n",
                               *((page_error("ReadRecord: " + NO_DAO), "0\n", page_error("MakeNewSQL: " + NO_DAO),
                                  "0\n", lines("1", *ORDERS)) if build == "current"
                                 else (lines("1", "1", "1", *ORDERS[:2]),)))(build), FILES),
    db_case("a closed handle stays closed; the next open fills the entry at the count",
            '(OpenDatabase "DAO" "a.db") (OpenDatabase "DAO" "b.db") (CloseDatabase 0) (OpenDatabase "DAO" "c.db")'
            + show("(IsDatabaseOpen 0)") + show("(IsDatabaseOpen 1)") + show('(AssertTable 1 "SELECT Id FROM T")')
            + show('(AssertTable 0 "SELECT Id FROM T")'),
            then(lines("0", "1", "1"),
                 page_error("AssertTable: the database handle 0 names no open database"), "0\n", "(record T 3)\n"),
            two_files()),
    db_case("closing the last handle, then opening, gives that handle again",
            '(OpenDatabase "DAO" "a.db") (OpenDatabase "DAO" "b.db") (CloseDatabase 1) (OpenDatabase "DAO" "c.db")'
            + '(AssertTable 1 "SELECT Id FROM T") (AssertTable 0 "SELECT Id FROM T")',
            lines("(record T 3)", "(record T 1)"), two_files()),
] + [
    # An entry above the count that holds an open database is used, whatever the
    # count: the closes below lower it to 1, then to 0, while b.db stays open as 1.
    db_case("an open database above the count is used (%s)" % closes,
            '(OpenDatabase "DAO" "a.db") (OpenDatabase "DAO" "b.db")' + closes + show("(IsDatabaseOpen 1)")
            + show('(DoSQL 1 "INSERT INTO T VALUES (5)")') + show('(AssertTable 1 "SELECT Id FROM T")')
            + show('(DAOAssertSQL 1 "SELECT Id * 10 FROM T" u)') + show('(OpenTable "T" 1)') + show("(TableAtEnd 0)")
            + '(OpenDatabase "DAO" "c.db") (AssertTable %d "SELECT Id FROM T")' % reopened,
            lines("1", "1", "1", "1", "1", "0", "(record T 2)", "(record T 5)", "(record u 20)", "(record u 50)",
                  "(record T 3)"), two_files())
    for closes, reopened in (("(CloseDatabase 0)", 1), ("(CloseDatabase 0) (CloseDatabase 0)", 0))
] + [
    # A table keeps working through its own recordset when a later open fills its
    # database's entry again: with a DAO open that fails, the entry stays a DAO
    # entry, so TableAtEnd and NextRecord answer from the recordset.
    db_case("a table whose database entry is filled again by a DAO open that fails",
            OPEN + OPEN + '(OpenTable "Orders" 1) (CloseDatabase 0) (OpenDatabase "DAO" "missing.db")'
            + show("(IsDatabaseOpen 1)") + show("(TableAtEnd 0)") + show("(ReadRecord 0)") + show("(NextRecord 0)")
            + show("(ReadRecord 0)") + "(NextRecord 0) (NextRecord 0)" + show("(TableAtEnd 0)"),
            then(dao_error("The database file 'missing.db' does not exist.", 3024),
                 lines("0", "0", "1", "1", "1", "1", ORDERS[0], ORDERS[1])), FILES),
    # Table handles above the count: TableAtEnd and NextRecord test no range,
    # ReadRecord refuses the handle at the count.
    db_case("an open table above the count answers from its recordset",
            OPEN + '(OpenTable "Orders" 0) (OpenTable "Orders" 0) (CloseTable 0)' + show("(TableAtEnd 1)")
            + show("(NextRecord 1)") + "(NextRecord 1) (NextRecord 1)" + show("(TableAtEnd 1)") + show("(ReadRecord 1)"),
            then(lines("0", "1", "1"), page_error("That record set has not been opened yet"), "0\n"), FILES),
] + [
    db_case("CloseDatabase of a handle at or above the count does nothing and shows nothing",
            OPEN + "(CloseDatabase 1) (CloseDatabase 5)" + show("(IsDatabaseOpen 0)"), lines("1"), FILES),
    db_case("handles that never named a database are refused with the function's name",
            show("(IsDatabaseOpen 3)") + show("(IsDatabaseOpen -1)") + "(CloseDatabase -1)"
            + show('(OpenTable "Orders" 0)') + show('(AssertTable 0 "SELECT * FROM Orders")')
            + show('(DAOAssertSQL 0 "SELECT * FROM Orders" x)') + show('(DoSQL 0 "DELETE FROM Orders")'),
            then(page_error("IsDatabaseOpen: the database handle 3 has never named a database"), "0\n",
                 page_error("IsDatabaseOpen: the database handle -1 has never named a database"), "0\n",
                 page_error("CloseDatabase: the database handle -1 names no open database"),
                 page_error("OpenTable: the database handle 0 names no open DAO database"), "0\n",
                 page_error("AssertTable: the database handle 0 names no open database"), "0\n",
                 page_error("DAOAssertSQL: the database handle 0 names no open DAO database"), "0\n",
                 page_error("DoSQL: the database handle 0 names no open database"), "0\n"), FILES),
    db_case("CloseDatabase with no argument",
            "(CloseDatabase)", then(count_message("CloseDatabase", "exactly", 1),
                                    page_error("CloseDatabase takes exactly 1 argument"), HALTED), FILES),

    # The table of open tables.
    db_case("the forty-first table is refused and DAO stays usable",
            OPEN + FORTY + show('(OpenTable "Orders" 0)') + show("(TableAtEnd 39)"),
            then(page_error("Too many tables have been opened"), "0\n0\n"), FILES),
    db_case("closing table 0 of two, the next open fills entry 1",
            OPEN + '(OpenTable "Empty" 0) (OpenTable "Empty" 0)' + show("(CloseTable 0)")
            + show('(OpenTable "Orders" 0)') + show("(TableAtEnd 1)") + "(ReadRecord 1)",
            lines("1", "1", "0", ORDERS[0]), FILES),
    db_case("CloseTable twice on the last handle closes once",
            OPEN + '(OpenTable "Orders" 0)' + show("(CloseTable 0)") + show("(CloseTable 0)"), lines("1", "0"), FILES),
    db_case("tables of a closed database are refused",
            OPEN + '(OpenTable "Orders" 0) (CloseDatabase 0)' + show("(TableAtEnd 0)") + show("(ReadRecord 0)")
            + show("(NextRecord 0)") + show("(CloseTable 0)"),
            then(page_error("TableAtEnd: the table handle 0 names no open table"), "1\n",
                 page_error("ReadRecord: the table handle 0 names no open table"), "0\n",
                 page_error("NextRecord: the table handle 0 names no open table"), "0\n", "1\n"), FILES),
    db_case("ReadRecord of the handle one past the last, and of a negative handle",
            OPEN + '(OpenTable "Orders" 0)' + show("(ReadRecord 1)") + show("(ReadRecord -1)")
            + show("(TableAtEnd 7)"),
            then(page_error("That record set has not been opened yet"), "0\n",
                 page_error("ReadRecord: the table handle -1 names no open table"), "0\n",
                 page_error("TableAtEnd: the table handle 7 names no open table"), "1\n"), FILES),
    db_case("handles beyond the integer range are cut to an int and reach no entry",
            OPEN + '(OpenTable "Orders" 0)' + show("(TableAtEnd 99999999999)") + show("(CloseTable 2147483648)")
            + show("(IsDatabaseOpen -2147483649)") + "(ReadRecord 0)",
            then(page_error("TableAtEnd: the table handle 1215752191 names no open table"), "1\n",
                 page_error("CloseTable: the table handle -2147483648 names no open table"), "0\n",
                 page_error("IsDatabaseOpen: the database handle 2147483647 has never named a database"), "0\n",
                 ORDERS[0] + "\n"), FILES),
    db_case("ReadRecord with no argument, and with two",
            OPEN + '(OpenTable "Orders" 0)' + show("(ReadRecord 0 1)") + show("(ReadRecord)"),
            then(page_error("ReadRecord takes 1 argument"), "0\n", missing("ReadRecord", 1, "RtnLong"),
                 page_error("ReadRecord takes 1 argument"), HALTED), FILES),
    db_case("TableAtEnd and NextRecord with no argument, OpenTable with one",
            OPEN + show("(TableAtEnd)") + show("(NextRecord 0 1)") + show('(OpenTable "Orders")'),
            then(page_error("TableAtEnd takes 1 argument"), "0\n", page_error("NextRecord takes 1 argument"), "0\n",
                 missing("OpenTable", 2, "RtnLong"), page_error("OpenTable takes 2 argument"), HALTED), FILES),
    db_case("a table that does not exist prohibits DAO from then on",
            OPEN + show('(OpenTable "Nowhere" 0)') + show("(TableAtEnd 0)") + show('(OpenTable "Orders" 0)'),
            then(dao_error("There is no table or query named 'Nowhere'.", 3078),
                 page_error("DAO error, prohibiting future DAO use."), "1\n", page_error("TableAtEnd: " + NO_DAO),
                 "0\n", page_error("OpenTable: DAO could not initialize when application started.  Declaring "
                                   "application done."), "0\n"), FILES),
    db_case("a table name holding ] is refused before it reaches the statement",
            OPEN + show('(OpenTable "Orders] UNION SELECT 1, 2, 3 --" 0)'),
            then(dao_error("'Orders] UNION SELECT 1, 2, 3 --' is not a valid table name.", 3125),
                 page_error("DAO error, prohibiting future DAO use."), "1\n"), FILES),

    # suppress_errors, the log and the trace.
    db_case("suppress_errors silences the error page and the log",
            show('(OpenDatabase "DAO" "missing.db")') + show("(ReadRecord 3)"), lines("1", "0"), FILES,
            query="&suppress_errors=1", log=""),
    db_case("each error page is logged",
            '(OpenDatabase "DAO" "missing.db")', None, FILES, builds="current",
            log="err_msg called with The database file 'missing.db' does not exist.  (3024)\n\n\n"
                "The database file 'missing.db' does not exist.  (3024)\n\n\n"),
]

TRACED = (OPEN + '(OpenTable "Orders" 0) (TableAtEnd 0) (ReadRecord 0) (NextRecord 0)'
          + '(AssertTable 0 "SELECT Id FROM Orders WHERE Id = 7")'
          + '(DoSQL 0 "UPDATE Orders SET Note = \'n\' WHERE Id = 7")'
          + '(DAOAssertSQL 0 "SELECT Id FROM Orders WHERE Id = 7" ord)')
TRACED_FACTS = lines(ORDERS[0], "(record Orders 7)", "(record ord 7)")

CASES += [
    db_case("Testing traces the steps of the table and query functions into the log",
            TRACED, TRACED_FACTS, FILES, env={"Testing": "1"}, builds="current",
            log=lines("about to make new rs", "opened rs", "done DAORecordOpen", "asserting record", "TABLE",
                      "Orders", "SELECT Id FROM Orders WHERE Id = 7", "(record Orders ", "(record Orders 7 )",
                      "(record ord ", "(record ord 7 )", "\nLISTNAME IS", "about to add router  StartCLIPS\n")),
    db_case("the earlier build traces its steps into test.txt whatever the trace switch",
            TRACED, TRACED_FACTS, FILES, builds="earlier",
            files={"test.txt": trace(
                "opening ", "about to make new for ", "shop.db", "opened dao db",
                "got arguments", "record open", "db 0 (should be 1?)", "opening actual dynaset",
                "will check out a dao db for eof", "got field", "got field", "got field",
                "going to go to next record, #rs=", "1", "moved",
                "Going to process query DAO", "at 2", "field count = 1", "(record Orders 7 )", "DAO QUERY DONE",
                "DAO Query returning", "got result = 1",
                "got arguments for ExecuteSQL", "will create", "UPDATE Orders SET Note = 'n' WHERE Id = 7",
                "will execute query", "101", "did ExecuteSQL", "done with DAOexecutesql",
                "Going to process query DAO", "SELECT Id FROM Orders WHERE Id = 7", "at dg2", "field count = 1",
                "got value", "(record ord 7 ", "(record ord 7 )", "direct DAO QUERY DONE", "DAO Query returning")}),
    db_case("no trace file with NODAO in the earlier build's start-up",
            "", "", FILES, env={"NODAO": "1"}, builds="earlier",
            files={"test.txt": trace().replace("0 creating db workspace\n\n", "")}),
]


def example(name):
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples", name), encoding="utf-8") as f:
        return f.read()


GUESTBOOK = {"guestbook.clp": example("guestbook.clp"), "guestbook.db": sqlite_file(example("guestbook.sql"))}
SIGNED = [("Ada", "First!"), ("Brian", 'It\'s a "fine" book.')]
HOSTILE = "x'); DROP TABLE Entries; --"


def entries_are(*rows):
    def check(path):
        connection = sqlite3.connect(path)
        try:
            got = connection.execute("SELECT Visitor, Message FROM Entries ORDER BY Id").fetchall()
        finally:
            connection.close()
        return None if got == list(rows) else "entries %r" % (got,)
    return check


def sign(visitor, message):
    return POST("prog_name=guestbook.clp&" + urlencode({"visitor": visitor, "message": message}))


CASES += [
    Case("the guest book example: a message built to end the statement is stored as text",
         sign("Mallory", HOSTILE), GUESTBOOK,
         stdout_re=r"<td>\nMallory</td><td>\nx'\); DROP TABLE Entries; --</td></tr>.*Thank you for signing\.",
         files={"guestbook.db": entries_are(*SIGNED, ("Mallory", HOSTILE))}),
    Case("the guest book example: markup and a line end in a message are stored as sent and listed as text",
         sign("<b>Eve</b>", "one\r\n<script>two</script>"), GUESTBOOK,
         stdout_re=r"<td>\n&lt;b&gt;Eve&lt;/b&gt;</td><td>\none\r<br>;&lt;script&gt;two&lt;/script&gt;</td>",
         files={"guestbook.db": entries_are(*SIGNED, ("<b>Eve</b>", "one\r\n<script>two</script>"))}),
    Case("the guest book example: an over-long message adds nothing",
         sign("Mallory", "x" * 201), GUESTBOOK, stdout_re=r"A name of at most 40 characters",
         files={"guestbook.db": entries_are(*SIGNED)}),
]

CASES += [
    db_case("a table stays usable when an earlier database is closed",
            OPEN + OPEN + '(OpenTable "Orders" 1) (CloseDatabase 0)' + show("(TableAtEnd 0)") + "(ReadRecord 0)",
            lines("0", ORDERS[0]), FILES),
]


def damaged_file():
    """An SQLite file whose schema reads well and whose table Big is damaged: every
    page after the schema's and the table's root holds nothing but 0xFF bytes."""
    data = bytearray(sqlite_file("PRAGMA page_size = 1024; CREATE TABLE Big (Id INTEGER, Pad TEXT);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                 "INSERT INTO Big SELECT i, printf('%0100d', i) FROM n;"))
    data[2048:] = b"\xff" * (len(data) - 2048)
    return bytes(data)


def orders_hold(*ids):
    def check(path):
        connection = sqlite3.connect(path)
        try:
            got = [row[0] for row in connection.execute("SELECT Id FROM Orders ORDER BY Id")]
        finally:
            connection.close()
        return None if got == list(ids) else "Orders holds %r" % (got,)
    return check


CASES += [
    db_case("two handles on one file: a row written through one while a table is walked on the other",
            OPEN + OPEN + '(OpenTable "Orders" 0) (ReadRecord 0)'
            + show('(DoSQL 1 "INSERT INTO Orders VALUES (10, \'White\', NULL)")')
            + '(NextRecord 0) (ReadRecord 0) (DAOAssertSQL 1 "SELECT Id FROM Orders WHERE Id = 10" new)',
            lines("1", *ORDERS[:2], "(record new 10)"), FILES, files={"shop.db": orders_hold(7, 8, 9, 10)}),
    db_case("a file damaged past its schema is named in the error, not the statement",
            OPEN + show('(AssertTable 0 "SELECT Id FROM Big")') + show('(DAOAssertSQL 0 "SELECT Pad FROM Big" b)'),
            then(dao_error("'shop.db' is not a database file.", 3343), "1\n",
                 dao_error("'shop.db' is not a database file.", 3343), "1\n"), {"shop.db": damaged_file()}),
]
