// The earlier build's two database functions that no rule reaches: they work
// on the DAO objects themselves, and a caller takes those from the handle
// tables and catches the CDaoException they let through.
#ifndef KESTRELON_DATA_EARLIER_H
#define KESTRELON_DATA_EARLIER_H

#if KESTRELON_EARLIER

#include "platform/dao/dao.h"

// Sets one field (index from 0) of the recordset's current row to the text
// and writes the row back. 1 after the edit, 0 when DAO is not available.
int DAORecordEdit(CDaoRecordset *recordset, int index, const char *text);

// Asserts (Field <index> <name> <type name>) for each field of the table, in
// field order. 1 after the description, 0 when DAO is not available.
int AssertTableInfo(CDaoDatabase *database, const char *table);

#endif

#endif
