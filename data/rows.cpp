// The rule-language names of the data-access functions.
#include "data/data.h"

#include "base/rows.h"

namespace {

const Registration rows[] = {
    // database handles
    RULE_I("IsDatabaseOpen", IsDatabaseOpen),
    RULE_I("OpenDatabase", DatabaseOpen),
    RULE_V("CloseDatabase", DatabaseClose),

    // DAO tables
    RULE_I("NextRecord", NextRecord),
    RULE_I("TableAtEnd", EndOfRS),
    RULE_I("CloseTable", CloseRS),
    RULE_I("ReadRecord", ReadRecord),
    RULE_I("OpenTable", OpenRS),

    // SQL and row facts
    RULE_I("AssertTable", QRXCopyDatabase),
    RULE_I("DoSQL", DaoExecuteSQL),
    RULE_I("DAOAssertSQL", CDAOSelect),

    // ODBC queries by data source name
    RULE_I("QueryODBC", CQueryODBC),
    RULE_I("AssertSQL", AssertSQLODBC),
};

}  // namespace

RegistrationRows dataRows() { return rowsOf(rows); }
