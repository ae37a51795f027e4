// Field values as the DAO classes hand them over: a variant with the
// platform's standard type codes, and the currency and date types with their
// text forms.
#ifndef KESTRELON_PLATFORM_DAO_VALUES_H
#define KESTRELON_PLATFORM_DAO_VALUES_H

#include <cstdint>
#include <string>

// The standard variant type codes, with the two flag bits.
enum VARENUM : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
};

// Currency: a count of ten-thousandths, so that amounts stay exact.
struct CY {
  int64_t int64;
};

// A date: days since 30 December 1899, the time of day as the fraction.
using DATE = double;

class COleCurrency {
 public:
  COleCurrency() = default;
  explicit COleCurrency(CY value) : m_cur(value) {}

  // Reads a decimal text ("12.34", "-0.5", "7", "1e3" is no currency) exactly;
  // digits past the fourth decimal round half away from zero. False for a text
  // that is no decimal number or lies outside the currency range.
  static bool parse(const std::string &text, CY &value);

  // The amount as text, the way the platform converts currency to text with
  // the default locale: a minus sign when negative, the whole part, and the
  // decimals without trailing zeros ("12.34", "7", "-0.5"). The arguments
  // (flags and locale) are accepted for the callers' sake; the locale is C.
  std::string Format(unsigned long flags = 0, unsigned long locale = 0x400) const;

  CY m_cur{0};
};

class COleDateTime {
 public:
  COleDateTime() = default;
  explicit COleDateTime(DATE value) : m_dt(value) {}

  // Reads an ISO date "YYYY-MM-DD", optionally followed by a blank or "T" and
  // "HH:MM" or "HH:MM:SS" (with decimals of a second, which are dropped).
  // Years 100 to 9999, as the platform's dates allow. False otherwise.
  static bool parseIso(const std::string &text, DATE &value);
  // The ISO text of a date: "YYYY-MM-DD", with " HH:MM:SS" when it has a time.
  std::string isoText() const;

  // The date formatted with the standard strftime directives ("%m %d %y").
  std::string Format(const char *format) const;

  DATE m_dt = 0;
};

// A field value. Numbers, truth values, currency and dates live in the union;
// the text of a VT_BSTR and the bytes of an array of VT_UI1 live in `text`.
class COleVariant {
 public:
  COleVariant() : llVal(0) {}

  uint16_t vt = VT_EMPTY;
  union {
    int16_t iVal;
    int32_t lVal;
    float fltVal;
    double dblVal;
    CY cyVal;
    DATE date;
    int16_t boolVal;  // -1 true, 0 false
    uint8_t bVal;
    int64_t llVal;
  };
  std::string text;
};

// For the DAO classes of this layer: field values read from and written to
// SQLite statements. Field types are the DAO codes of dao.h.
struct sqlite3_stmt;

// A column's text as SQLite gives it; empty for a null.
std::string columnText(sqlite3_stmt *stmt, int column);
// A column's value as its DAO field type gives it; a value that does not fit
// the type, or a column of type 0, comes back as the type it is stored with.
COleVariant fieldValue(sqlite3_stmt *stmt, int column, short type);
// A rule's text for a field of the type; a text that does not convert is DAO
// error 3421, an amount that the file cannot keep exactly 3349 (raised).
COleVariant convertText(const std::string &text, short type);
// Binds the value to a statement parameter; SQLite's result code.
int bindValue(sqlite3_stmt *stmt, int parameter, const COleVariant &value);
// A value that was written, as the recordset shows it for a field of the type.
COleVariant shownValue(const COleVariant &written, short type);

#endif
