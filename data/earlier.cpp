// The earlier build's record edit and table description.
#include "data/earlier.h"

#if KESTRELON_EARLIER

#include "data/state.h"
#include "data/values.h"
#include "base/base.h"

// A refused edit mode is reported and the edit goes on; a failing assignment
// or update reaches the caller.
int DAORecordEdit(CDaoRecordset *recordset, int index, const char *text) {
  if (!daoReady("DAORecordEdit")) return 0;
  if (baseState.traceOn) wr_log("will edit");
  try {
    recordset->Edit();
  } catch (CDaoException *error) {
    reportAndRelease(error);
  }
  recordset->SetFieldValue(index, text);
  recordset->Update();
  traceStep(0, "editing");
  return 1;
}

// A field whose information cannot be read is reported and skipped; a table
// that cannot be opened reaches the caller. A field name holding blanks
// stands as several words.
int AssertTableInfo(CDaoDatabase *database, const char *table) {
  if (!daoReady("AssertTableInfo")) return 0;
  traceStep(0, "about to open");
  CDaoTableDef tableDef(database);
  tableDef.Open(table);
  traceStep(0, "opened");
  int fields = tableDef.GetFieldCount();
  for (int index = 0; index < fields; ++index) {
    try {
      CDaoFieldInfo info;
      tableDef.GetFieldInfo(index, info, AFX_DAO_PRIMARY_INFO);
      assertFact(formatText("(Field %d %s %s)", index, factWords(info.m_strName).c_str(),
                            DAOFieldTypeName(info.m_nType)));
    } catch (CDaoException *error) {
      reportAndRelease(error);
    }
  }
  tableDef.Close();
  return 1;
}

#endif
