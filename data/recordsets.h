// DAO table routines for callers of the program's own code; no rule-callable
// function reaches these.
#ifndef KESTRELON_DATA_RECORDSETS_H
#define KESTRELON_DATA_RECORDSETS_H

#include "platform/dao/dao.h"

// Closes the recordset, leaving the table handles as they are (a handle that
// names it answers as a closed table). While DAO is not available it closes
// nothing and shows the error page instead.
void DAORecordClose(CDaoRecordset *recordset);

#endif
