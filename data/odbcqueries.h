// Query rows to facts and instances for callers of the program's own code; no
// rule-callable function reaches these. Each reports through its result and,
// where it has one, a status text: "OK" after the rows, else what went wrong.
// Quoted, a slot holds its value as a string; bare, as the words of the value
// (a plain word or a number as it is, any other word as a string).
#ifndef KESTRELON_DATA_ODBCQUERIES_H
#define KESTRELON_DATA_ODBCQUERIES_H

#include <string>

#include "data/varrecordset.h"

// Opens the connection text read-only without a dialog, asserts one template
// fact per row of the query as AssertSQL does, and closes the connection.
// 1 with the status "OK"; 0 with the status "No initialized CWinApp Object
// could be found" when there is no application object, or the database
// exception's state, native code and origin followed by its error text.
int ODBCSelectToFactsStatus(const std::string &query, const std::string &connect, const std::string &templateName,
                            bool quoted, std::string &status);

// The same on the caller's connection, which stays open. 0 with the status
// "The ODBC Data Source " + its connection text + " is not open" when it is
// closed.
int ODBCSelectOnDatabase(const std::string &query, CDatabase &db, const std::string &templateName, bool quoted,
                         std::string &status);

// One instance of the class per row of an opened recordset, named
// makeinstance, with a slot for every column that holds a value ("nil"
// included); the text of each goes through the caller's buffer. 1 after the
// last row, with the recordset closed; 0 as soon as the engine refuses a row,
// the recordset left open on that row.
int RowsToInstances(CVarRecordset &rs, const std::string &className, std::string &text, bool quoted);

#endif
