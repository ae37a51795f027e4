// The variable-column recordset: its description and fetch steps, over the
// driver manager's own calls.
#include "data/varrecordset.h"

#include <sql.h>
#include <sqlext.h>

CVarRecordset::CVarRecordset(CDatabase *database) : CRecordset(database) {}

void CVarRecordset::PreBindFields() {
  // Open has already asked the driver for the count of result columns.
  m_nColumns = GetODBCFieldCount();
  size_t columns = m_nColumns > 0 ? static_cast<size_t>(m_nColumns) : 0;
  m_wSqlTypes.resize(columns);
  m_wScales.resize(columns);
  m_wNullables.resize(columns);
  m_dwPrecisions.resize(columns);
  m_strNames.resize(columns);
  m_strTypeNames.resize(columns);
  m_strValues.resize(columns);
  for (size_t i = 0; i < columns; ++i) {
    SQLUSMALLINT column = static_cast<SQLUSMALLINT>(i + 1);
    // A longer name arrives cut to fit the room, with its terminator.
    SQLCHAR name[nameLimit + 1] = {0};
    SQLSMALLINT nameLength = 0, sqlType = 0, scale = 0, nullable = 0;
    SQLULEN precision = 0;
    checked([&] {
      return SQLDescribeCol(statement_, column, name, sizeof name, &nameLength, &sqlType, &precision, &scale,
                            &nullable);
    });
    SQLCHAR typeName[typeNameLimit + 1] = {0};
    SQLSMALLINT typeNameLength = 0;
    checked([&] {
      return SQLColAttributes(statement_, column, SQL_COLUMN_TYPE_NAME, typeName, sizeof typeName, &typeNameLength,
                              nullptr);
    });
    m_wSqlTypes[i] = static_cast<unsigned short>(sqlType);
    m_wScales[i] = static_cast<unsigned short>(scale);
    m_wNullables[i] = static_cast<unsigned short>(nullable);
    m_dwPrecisions[i] = static_cast<std::uint32_t>(precision);
    m_strNames[i] = reinterpret_cast<const char *>(name);
    m_strTypeNames[i] = reinterpret_cast<const char *>(typeName);
  }
}

void CVarRecordset::Move(long nRows, unsigned short) {
  CRecordset::Move(nRows, fetchNext);
  for (short i = 0; i < m_nColumns && !IsEOF(); ++i) {
    std::string &value = m_strValues[static_cast<size_t>(i)];
    GetFieldText(static_cast<unsigned short>(i + 1), value, valueLimit);
    // Only blanks go: tabs and other white space, and leading blanks, stay.
    value.erase(value.find_last_not_of(' ') + 1);
  }
}
