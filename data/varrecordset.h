// The ODBC recordset whose columns are learned from the executed statement
// while the program runs: once per execution it asks the driver to describe
// every result column, and once per row for every column's value as text.
// It reports nothing itself; ODBC errors leave it as CDBException.
//
// Calling order: construct on an open CDatabase that outlives the recordset;
// Open(CRecordset::forwardOnly, statement[, CRecordset::readOnly]); while
// IsEOF is false, read GetColumnCount, and GetColumnName and GetColumnValue of
// each column, then MoveNext; Close.
#ifndef KESTRELON_DATA_VARRECORDSET_H
#define KESTRELON_DATA_VARRECORDSET_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/odbc/odbc.h"

class CVarRecordset : public CRecordset {
 public:
  // The longest column name and value text kept (longer ones are cut), and the
  // longest type name.
  static constexpr size_t nameLimit = 127;
  static constexpr size_t valueLimit = 127;
  static constexpr size_t typeNameLimit = 128;

  explicit CVarRecordset(CDatabase *database);

  // Column index i counts from 0 (result column i + 1); the caller keeps it
  // below GetColumnCount: it is not tested. The texts are the recordset's own,
  // valid until the next move or Open.
  short GetColumnCount() const { return m_nColumns; }
  const std::string &GetColumnName(short i) const { return m_strNames[i]; }
  unsigned short GetColumnSqlType(short i) const { return m_wSqlTypes[i]; }
  const std::string &GetColumnTypeName(short i) const { return m_strTypeNames[i]; }
  std::uint32_t GetColumnPrecision(short i) const { return m_dwPrecisions[i]; }
  unsigned short GetColumnScale(short i) const { return m_wScales[i]; }
  unsigned short GetColumnNullable(short i) const { return m_wNullables[i]; }
  // The current row's value: at most 127 characters, trailing blanks removed;
  // a NULL is the empty text. At the end of the data the last row's values stay.
  const std::string &GetColumnValue(short i) const { return m_strValues[i]; }

  // The fetch step: always one step forward, whatever direction is asked; a
  // statement without result columns stands at both ends of its data at once.
  void Move(long nRows, unsigned short fetchType) override;

 protected:
  // The description step: the count of result columns, then each column's
  // name, type, precision, scale, nullability and type name.
  void PreBindFields() override;

 private:
  short m_nColumns = 0;
  // Per column; the negative SQL type codes (SQL_LONGVARCHAR -1 ...) are kept
  // as their 16-bit pattern.
  std::vector<unsigned short> m_wSqlTypes;
  std::vector<unsigned short> m_wScales;
  std::vector<unsigned short> m_wNullables;
  std::vector<std::uint32_t> m_dwPrecisions;
  std::vector<std::string> m_strNames;
  std::vector<std::string> m_strTypeNames;
  std::vector<std::string> m_strValues;
};

#endif
