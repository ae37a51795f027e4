// Currency and date values and their texts.
#include "platform/dao/values.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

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
