// Data access: the rule-callable functions over DAO databases (SQLite files)
// and ODBC data sources. Rules address databases and DAO tables by small
// integer handles, counted from 0 in opening order; rows reach the rules as
// record facts. Misuse and failures are reported on the error page (err_msg).
#ifndef KESTRELON_DATA_DATA_H
#define KESTRELON_DATA_DATA_H

#include "base/rows.h"

// DAO start-up and shut-down (data/handles.cpp). DAOInitialize runs once, before
// the request, unless NODAO is set; DAOShutdown closes whatever DAO still holds
// when the program ends.
void DAOInitialize();
void DAOShutdown();
// Closes every table, ODBC connection and DAO database still open, in that
// order, and forgets their handles (data/handles.cpp): the end of the program,
// after DAOShutdown.
void closeDataHandles();

// Database handles (data/handles.cpp).
int DatabaseOpen();
void DatabaseClose();
int IsDatabaseOpen();

// DAO tables walked row by row (data/recordsets.cpp).
int OpenRS();
int EndOfRS();
int ReadRecord();
int NextRecord();
int CloseRS();

// SQL statements and query rows as record facts (data/sql.cpp).
int QRXCopyDatabase();
int CDAOSelect();
int DaoExecuteSQL();

// ODBC queries by data source name, each on a connection of its own that lives
// only for the call (data/odbcqueries.cpp). A data source name that is empty or
// holds any of []{}(),;?*=!@\ is refused as a connection that cannot be opened.
int AssertSQLODBC();
int CQueryODBC();

// The folder's registration rows.
RegistrationRows dataRows();

#endif
