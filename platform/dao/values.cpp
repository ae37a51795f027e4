// Currency and date values and their texts, and field values to and from
// SQLite.
#include "platform/dao/values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/dao/dao.h"
#include "platform/dao/sqlitelib.h"

namespace {

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, unsigned month, unsigned day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

void civilFromDays(long long days, long long &year, unsigned &month, unsigned &day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2);
}

// The day count of 30 December 1899, where dates of the platform begin.
const long long dateEpoch = daysFromCivil(1899, 12, 30);

struct Moment {
  long long year;
  unsigned month, day;
  int hour, minute, second;
  long long days;  // since 1970-01-01
};

// Negative dates keep the time of day as a positive fraction: -1.25 is
// 29 December 1899 at 06:00.
Moment momentOf(DATE value) {
  double whole = std::trunc(value);
  double fraction = std::fabs(value - whole);
  long long seconds = std::llround(fraction * 86400.0);
  long long days = static_cast<long long>(whole) + dateEpoch;
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  Moment m{};
  civilFromDays(days, m.year, m.month, m.day);
  m.days = days;
  m.hour = static_cast<int>(seconds / 3600);
  m.minute = static_cast<int>(seconds / 60 % 60);
  m.second = static_cast<int>(seconds % 60);
  return m;
}

bool readDigits(const std::string &text, size_t &at, size_t count, int &value) {
  value = 0;
  for (size_t i = 0; i < count; ++i, ++at) {
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
    value = value * 10 + (text[at] - '0');
  }
  return true;
}

bool readChar(const std::string &text, size_t &at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

bool COleCurrency::parse(const std::string &text, CY &value) {
  size_t at = 0, end = text.size();
  while (at < end && text[at] == ' ') ++at;
  while (end > at && text[end - 1] == ' ') --end;
  bool negative = false;
  if (at < end && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  // Work in negative numbers, whose range reaches the currency minimum.
  const int64_t lowest = std::numeric_limits<int64_t>::min();
  int64_t amount = 0;
  int digits = 0, decimals = 0;
  bool point = false, roundAway = false;
  for (; at < end; ++at) {
    char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    ++digits;
    if (point && decimals >= 4) {
      if (decimals == 4) roundAway = c >= '5';  // the fifth decimal decides; later ones do not
      ++decimals;
      continue;
    }
    if (point) ++decimals;
    if (amount < (lowest + (c - '0')) / 10) return false;
    amount = amount * 10 - (c - '0');
  }
  if (digits == 0) return false;
  for (; decimals < 4; ++decimals) {
    if (amount < lowest / 10) return false;
    amount *= 10;
  }
  if (roundAway) {
    if (amount == lowest) return false;
    --amount;
  }
  if (!negative) {
    if (amount == lowest) return false;
    amount = -amount;
  }
  value.int64 = amount;
  return true;
}

std::string COleCurrency::Format(unsigned long, unsigned long) const {
  int64_t amount = m_cur.int64;
  // The magnitude as unsigned, so that the minimum has one too.
  uint64_t magnitude = amount < 0 ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
  char room[40];
  int length = std::snprintf(room, sizeof room, "%s%llu", amount < 0 ? "-" : "",
                             static_cast<unsigned long long>(magnitude / 10000));
  std::string out(room, static_cast<size_t>(length));
  unsigned fraction = static_cast<unsigned>(magnitude % 10000);
  if (fraction) {
    std::snprintf(room, sizeof room, ".%04u", fraction);
    std::string decimals(room);
    while (decimals.back() == '0') decimals.pop_back();
    out += decimals;
  }
  return out;
}

bool COleDateTime::parseIso(const std::string &text, DATE &value) {
  size_t at = 0;
  int year, month, day, hour = 0, minute = 0, second = 0;
  if (!readDigits(text, at, 4, year) || !readChar(text, at, '-') || !readDigits(text, at, 2, month) ||
      !readChar(text, at, '-') || !readDigits(text, at, 2, day))
    return false;
  if (at < text.size()) {
    if (text[at] != ' ' && text[at] != 'T') return false;
    ++at;
    if (!readDigits(text, at, 2, hour) || !readChar(text, at, ':') || !readDigits(text, at, 2, minute))
      return false;
    if (at < text.size()) {
      if (!readChar(text, at, ':') || !readDigits(text, at, 2, second)) return false;
      if (at < text.size() && text[at] == '.') {
        ++at;
        size_t digitsStart = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == digitsStart) return false;
      }
    }
    if (at != text.size()) return false;
  }
  if (year < 100 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > monthDays[month - 1] + (month == 2 && leap)) return false;
  long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - dateEpoch;
  double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
  value = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
  return true;
}

std::string COleDateTime::isoText() const {
  Moment m = momentOf(m_dt);
  char room[48];
  if (m.hour || m.minute || m.second)
    std::snprintf(room, sizeof room, "%04lld-%02u-%02u %02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute,
                  m.second);
  else
    std::snprintf(room, sizeof room, "%04lld-%02u-%02u", m.year, m.month, m.day);
  return room;
}

std::string COleDateTime::Format(const char *format) const {
  if (!format || !*format) return std::string();
  Moment m = momentOf(m_dt);
  std::tm broken{};
  broken.tm_year = static_cast<int>(m.year - 1900);
  broken.tm_mon = static_cast<int>(m.month) - 1;
  broken.tm_mday = static_cast<int>(m.day);
  broken.tm_hour = m.hour;
  broken.tm_min = m.minute;
  broken.tm_sec = m.second;
  broken.tm_wday = static_cast<int>(((m.days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  broken.tm_yday = static_cast<int>(m.days - daysFromCivil(m.year, 1, 1));
  char room[256];
  size_t length = std::strftime(room, sizeof room, format, &broken);
  return std::string(room, length);
}

// Field values to and from SQLite: what a column holds as the variant of its
// DAO field type, and a rule's text or a variant as the value written back.

namespace {

COleVariant textVariant(std::string text) {
  COleVariant value;
  value.vt = VT_BSTR;
  value.text = std::move(text);
  return value;
}

// The bytes of a value (a text's too) as an array of bytes.
COleVariant bytesVariant(sqlite3_stmt *stmt, int column) {
  COleVariant value;
  value.vt = VT_ARRAY | VT_UI1;
  const void *bytes = sqlite().column_blob(stmt, column);
  value.text.assign(static_cast<const char *>(bytes), bytes ? static_cast<size_t>(sqlite().column_bytes(stmt, column)) : 0);
  return value;
}

// A value as the storage class it has in the file: what an expression column,
// or a value that does not fit its column's DAO type, comes back as. An
// integer too wide for a DAO Long keeps its exact digits, as text.
COleVariant storedValue(sqlite3_stmt *stmt, int column) {
  COleVariant value;
  switch (sqlite().column_type(stmt, column)) {
    case SQLITE_NULL: value.vt = VT_NULL; return value;
    case SQLITE_INTEGER: {
      sqlite3_int64 number = sqlite().column_int64(stmt, column);
      if (number < INT32_MIN || number > INT32_MAX) return textVariant(columnText(stmt, column));
      value.vt = VT_I4;
      value.lVal = static_cast<int32_t>(number);
      return value;
    }
    case SQLITE_FLOAT:
      value.vt = VT_R8;
      value.dblVal = sqlite().column_double(stmt, column);
      return value;
    case SQLITE_BLOB: return bytesVariant(stmt, column);
    default: return textVariant(columnText(stmt, column));
  }
}

bool isNumber(int storage) { return storage == SQLITE_INTEGER || storage == SQLITE_FLOAT; }

bool parseInteger(const std::string &text, long long low, long long high, long long &number) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  number = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && number >= low && number <= high;
}

bool equalsIgnoringCase(const std::string &text, const char *word) {
  size_t length = std::strlen(word);
  if (text.size() != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(word[i])) return false;
  return true;
}


// More significant digits than a real keeps: an amount with decimals is kept
// by SQLite's numeric affinity as a real, so such an amount would be changed.
bool keptExactly(CY amount) {
  if (amount.int64 % 10000 == 0) return true;  // stored as an integer
  std::string digits = COleCurrency(amount).Format();
  size_t count = 0;
  bool leading = true;
  for (char c : digits) {
    if (c < '0' || c > '9') continue;
    if (leading && c == '0') continue;
    leading = false;
    ++count;
  }
  return count <= 15;
}

}  // namespace

std::string columnText(sqlite3_stmt *stmt, int column) {
  const unsigned char *text = sqlite().column_text(stmt, column);
  return text ? std::string(reinterpret_cast<const char *>(text), static_cast<size_t>(sqlite().column_bytes(stmt, column)))
              : std::string();
}

// A value as its column's DAO type gives it.
COleVariant fieldValue(sqlite3_stmt *stmt, int column, short type) {
  int storage = sqlite().column_type(stmt, column);
  if (storage == SQLITE_NULL) return storedValue(stmt, column);
  COleVariant value;
  sqlite3_int64 number = sqlite().column_int64(stmt, column);
  switch (type) {
    case dbBoolean:
      if (!isNumber(storage)) break;
      value.vt = VT_BOOL;
      value.boolVal = sqlite().column_double(stmt, column) != 0 ? -1 : 0;
      return value;
    case dbByte:
      if (storage != SQLITE_INTEGER || number < 0 || number > 255) break;
      value.vt = VT_UI1;
      value.bVal = static_cast<uint8_t>(number);
      return value;
    case dbInteger:
      if (storage != SQLITE_INTEGER || number < INT16_MIN || number > INT16_MAX) break;
      value.vt = VT_I2;
      value.iVal = static_cast<int16_t>(number);
      return value;
    case dbLong: break;  // the stored integer is a Long when it fits one
    case dbCurrency: {
      // A stored real is read at the four decimals of a currency, never in
      // exponent form; integers and texts are read as their exact digits.
      std::string digits;
      if (storage == SQLITE_FLOAT) {
        char room[64];
        double real = sqlite().column_double(stmt, column);
        if (!(real > -9.2e14 && real < 9.2e14)) break;
        std::snprintf(room, sizeof room, "%.4f", real);
        digits = room;
      } else if (storage != SQLITE_BLOB) {
        digits = columnText(stmt, column);
      }
      if (digits.empty() || !COleCurrency::parse(digits, value.cyVal)) break;
      value.vt = VT_CY;
      return value;
    }
    case dbSingle:
      if (!isNumber(storage)) break;
      value.vt = VT_R4;
      value.fltVal = static_cast<float>(sqlite().column_double(stmt, column));
      return value;
    case dbDouble:
      if (!isNumber(storage)) break;
      value.vt = VT_R8;
      value.dblVal = sqlite().column_double(stmt, column);
      return value;
    case dbDate:
      if (storage != SQLITE_TEXT || !COleDateTime::parseIso(columnText(stmt, column), value.date)) break;
      value.vt = VT_DATE;
      return value;
    case dbText:
    case dbMemo:
    case dbGUID:
      if (storage == SQLITE_BLOB) break;
      return textVariant(columnText(stmt, column));
    case dbBinary:
    case dbLongBinary: return bytesVariant(stmt, column);
    default: break;
  }
  return storedValue(stmt, column);
}

// The text a rule gives a field, as a value of the field's type.
COleVariant convertText(const std::string &text, short type) {
  COleVariant value;
  long long number = 0;
  switch (type) {
    case dbBoolean:
      if (equalsIgnoringCase(text, "TRUE") || equalsIgnoringCase(text, "YES") || text == "-1" || text == "1")
        value.boolVal = -1;
      else if (equalsIgnoringCase(text, "FALSE") || equalsIgnoringCase(text, "NO") || text == "0")
        value.boolVal = 0;
      else
        break;
      value.vt = VT_BOOL;
      return value;
    case dbByte:
    case dbInteger:
    case dbLong: {
      long long low = type == dbByte ? 0 : type == dbInteger ? INT16_MIN : INT32_MIN;
      long long high = type == dbByte ? 255 : type == dbInteger ? INT16_MAX : INT32_MAX;
      if (!parseInteger(text, low, high, number)) break;
      value.vt = VT_I4;
      value.lVal = static_cast<int32_t>(number);
      return value;
    }
    case dbCurrency:
      if (!COleCurrency::parse(text, value.cyVal)) break;
      if (!keptExactly(value.cyVal)) AfxThrowDaoException(3349, text);
      value.vt = VT_CY;
      return value;
    case dbSingle:
    case dbDouble: {
      char *end = nullptr;
      double real = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != '\0') break;
      value.vt = VT_R8;
      value.dblVal = real;
      return value;
    }
    case dbDate:
      if (!COleDateTime::parseIso(text, value.date)) break;
      value.vt = VT_DATE;
      return value;
    case dbBinary:
    case dbLongBinary:
      value.vt = VT_ARRAY | VT_UI1;
      value.text = text;
      return value;
    default: return textVariant(text);
  }
  AfxThrowDaoException(3421, text);
}

// Dates are written as ISO text and currency as its exact decimal text.
int bindValue(sqlite3_stmt *stmt, int parameter, const COleVariant &value) {
  switch (value.vt) {
    case VT_NULL:
    case VT_EMPTY: return sqlite().bind_null(stmt, parameter);
    case VT_BOOL: return sqlite().bind_int(stmt, parameter, value.boolVal ? 1 : 0);
    case VT_I4: return sqlite().bind_int(stmt, parameter, value.lVal);
    case VT_R8: return sqlite().bind_double(stmt, parameter, value.dblVal);
    case VT_CY:
      // A whole amount is stored as an integer; any other as its decimal text,
      // which a column of numeric affinity keeps as a real of 15 digits.
      if (value.cyVal.int64 % 10000 == 0) return sqlite().bind_int64(stmt, parameter, value.cyVal.int64 / 10000);
      return sqlite().bind_text(stmt, parameter, COleCurrency(value.cyVal).Format().c_str(), -1, SQLITE_TRANSIENT);
    case VT_DATE: return sqlite().bind_text(stmt, parameter, COleDateTime(value.date).isoText().c_str(), -1, SQLITE_TRANSIENT);
    case VT_ARRAY | VT_UI1:
      return sqlite().bind_blob(stmt, parameter, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
    default:
      return sqlite().bind_text(stmt, parameter, value.text.data(), static_cast<int>(value.text.size()), SQLITE_TRANSIENT);
  }
}

// A value that Update wrote, as a recordset shows it when it reads the field:
// numbers in the field type's own width.
COleVariant shownValue(const COleVariant &written, short type) {
  COleVariant shown = written;
  if (shown.vt == VT_I4 && type == dbByte) {
    shown.vt = VT_UI1;
    shown.bVal = static_cast<uint8_t>(written.lVal);
  } else if (shown.vt == VT_I4 && type == dbInteger) {
    shown.vt = VT_I2;
    shown.iVal = static_cast<int16_t>(written.lVal);
  } else if (shown.vt == VT_R8 && type == dbSingle) {
    shown.vt = VT_R4;
    shown.fltVal = static_cast<float>(written.dblVal);
  }
  return shown;
}
