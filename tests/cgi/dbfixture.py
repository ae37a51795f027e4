"""Fixture databases for the data-access tables, built from SQL text.

sqlite_file gives the bytes of an SQLite file that holds what the SQL makes;
a case puts them in its working directory. odbc_files gives the private
odbc.ini and odbcinst.ini that name such a file as a data source through the
SQLite ODBC driver (driver name SQLite3); ODBC_ENV points the driver manager
at them, so that nothing under /etc is read.
"""

import glob
import os
import sqlite3
import tempfile

from cgicase import FOOTER, GET, HEADER, Case, error_section, for_build


def sqlite_file(sql):
    fd, path = tempfile.mkstemp(suffix=".db")
    os.close(fd)
    try:
        connection = sqlite3.connect(path)
        connection.executescript(sql)
        connection.commit()
        connection.close()
        with open(path, "rb") as f:
            return f.read()
    finally:
        os.unlink(path)


def sqlite_driver():
    found = glob.glob("/usr/lib/*/odbc/libsqlite3odbc.so")
    if not found:
        raise RuntimeError("no SQLite ODBC driver (libsqliteodbc)")
    return found[0]


def odbc_files(sources):
    """sources maps a data source name to the SQLite file it names (relative to the case's folder)."""
    ini = "".join("[%s]\nDriver = SQLite3\nDatabase = %s\n" % item for item in sources.items())
    return {"odbcinst.ini": "[SQLite3]\nDriver = %s\n" % sqlite_driver(), "odbc.ini": ini}


ODBC_ENV = {"ODBCINI": "{work}/odbc.ini", "ODBCSYSINI": "{work}"}

# Writes every record fact, in fact order, as the engine reads it back (the
# pattern makes the relation known before the query names it).
SHOW_RECORDS = ('(defrule show-records (declare (salience -1000)) (exists (record $?)) => (do-for-all-facts ((?f record)) TRUE '
                '(printout wclips "(record " (implode$ ?f:implied) ")" crlf)))\n')


def show(call):
    """A call whose result is written into the page, followed by a line end."""
    return "(printout wclips %s crlf)" % call


def db_case(name, actions, body, fixtures, env=None, query="", extra_rules="", **kw):
    """One request of r.clp, whose one rule runs the actions, then writes the record facts.

    body is the exact page after the header line, or a function of the build
    ("current" or "earlier") that gives it; fixtures are the files of the working
    directory, and files (given by name) what must become of files there.
    """
    def stdout(build):
        text = body(build) if callable(body) else for_build(body, build)
        return None if text is None else HEADER + text + FOOTER

    files_in = {"r.clp": "(defrule r => %s)\n%s%s" % (actions, SHOW_RECORDS, extra_rules)}
    files_in.update(fixtures)
    return Case(name, GET("prog_name=r.clp" + query, **(env or {})), files_in,
                stdout={"current": stdout("current"), "earlier": stdout("earlier")}, **kw)


# The shop every data-access table reads, through DAO and through ODBC.
SHOP_SQL = """
CREATE TABLE Orders (Id INTEGER, Name TEXT, Note TEXT);
INSERT INTO Orders VALUES (7, 'Smith', NULL), (8, 'Jones', 'ok'), (9, 'Brown', 'x');
CREATE TABLE Empty (Id INTEGER);
CREATE TABLE "Order Details" (Id INTEGER, Qty INTEGER);
INSERT INTO "Order Details" VALUES (7, 2);
CREATE TABLE Cheese (Name TEXT, FROMAGE TEXT);
INSERT INTO Cheese VALUES ('Brie', 'oui');
"""
SHOP = sqlite_file(SHOP_SQL)
FILES = {"shop.db": SHOP}


OPEN = '(OpenDatabase "DAO" "shop.db")'


def lines(*texts):
    return "".join(t + "\n" for t in texts)


def page_error(message):
    """The error page of one message, as each build writes it (a function of the build)."""
    return lambda build: error_section(message, build=build)


def dao_error(description, code):
    return page_error("%s  (%d)\n\n" % (description, code))


def then(*parts):
    """A page made of error pages (functions of the build) and plain texts, in order."""
    return lambda build: "".join(p(build) if callable(p) else p for p in parts)


def missing(function, position, reader="RtnLexeme"):
    """The engine's message when a function reads an argument that was not given."""
    return ("[ARGACCES3] Function %s received a request from function %s for argument #%d which is "
            "non-existent\n" % (reader, function, position))
