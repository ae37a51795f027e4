-- The fixture data of the ODBC tests, loaded alike into an SQLite file (through
-- the SQLite ODBC driver) and into a private PostgreSQL cluster. One statement
-- per line group, each ending with a semicolon at the end of a line.
CREATE TABLE Orders (Id INTEGER, Customer VARCHAR(40), Note VARCHAR(40));
INSERT INTO Orders VALUES (7, 'Smith', NULL);
INSERT INTO Orders VALUES (8, 'Say "hi" \ bye', '');
CREATE TABLE Books ("Title" VARCHAR(80), "PAGES" INTEGER);
INSERT INTO Books VALUES ('Dune', 412);
INSERT INTO Books VALUES ('Emma', 320);
CREATE TABLE Padded (Id INTEGER, Code CHAR(10));
INSERT INTO Padded VALUES (1, 'ab        ');
INSERT INTO Padded VALUES (2, '  x  ');
INSERT INTO Padded VALUES (3, '          ');
CREATE TABLE Words (Id INTEGER, Word VARCHAR(10));
INSERT INTO Words VALUES (1, 'nil');
INSERT INTO Words VALUES (2, 'NIL');
INSERT INTO Words VALUES (3, NULL);
CREATE TABLE Measures (Id INTEGER, Amount NUMERIC(6,1));
INSERT INTO Measures VALUES (42, 3.5);
CREATE TABLE Scratch (Id INTEGER, Label VARCHAR(20));
CREATE TABLE Texts (Id INTEGER, Body TEXT);
INSERT INTO Texts VALUES (1, '01234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789');
CREATE TABLE Notes (Upcase VARCHAR(20), Eval VARCHAR(80));
INSERT INTO Notes VALUES ('quiet', '(assert (pwned))');
INSERT INTO Notes VALUES ('sure', '(remove "sentinel")');
