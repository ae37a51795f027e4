// Database values as text: field values, truth values and field type names.
#include "data/values.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/base.h"

namespace {

// The names of the variant type codes; null where a code has none.
const char *variantTypeName(unsigned code) {
  static const char *const low[] = {
      "VT_EMPTY",    "VT_NULL",  "VT_I2",      "VT_I4",       "VT_R4",      "VT_R8",   "VT_CY",
      "VT_DATE",     "VT_BSTR",  "VT_DISPATCH", "VT_ERROR",   "VT_BOOL",    "VT_VARIANT", "VT_UNKNOWN",
      nullptr,       nullptr,    "VT_I1",      "VT_UI1",      "VT_UI2",     "VT_UI4",  "VT_I8",
      "VT_UI8",      "VT_INT",   "VT_UINT",    "VT_VOID",     "VT_HRESULT", "VT_PTR",  "VT_SAFEARRAY",
      "VT_CARRAY",   "VT_USERDEFINED", "VT_LPSTR", "VT_LPWSTR",
  };
  static const char *const high[] = {
      "VT_FILETIME",        "VT_BLOB",          "VT_STREAM",         "VT_STORAGE", "VT_STREAMED_OBJECT",
      "VT_STORED_OBJECT",   "VT_BLOB_OBJECT",   "VT_CF",             "VT_CLSID",
  };
  if (code < sizeof low / sizeof low[0]) return low[code];
  if (code >= 64 && code < 64 + sizeof high / sizeof high[0]) return high[code - 64];
  return nullptr;
}

std::string formatted(const char *format, double value) {
  char room[64];
  int length = std::snprintf(room, sizeof room, format, value);
  return std::string(room, length > 0 ? static_cast<size_t>(length) : 0);
}

// The first pass: the text of the whole type code, flags included.
std::string firstPass(const COleVariant &value) {
  char room[32];
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL: return "NULL";
    case VT_I2: std::snprintf(room, sizeof room, "%hd", value.iVal); return room;
    case VT_I4: std::snprintf(room, sizeof room, "%d", value.lVal); return room;
    case VT_R4: return formatted("%e", static_cast<double>(value.fltVal));
    case VT_R8: return formatted("%e", value.dblVal);
    case VT_CY: return "\"" + COleCurrency(value.cyVal).Format(0, 0x400) + "\"";
    case VT_DATE: return "\"" + COleDateTime(value.date).Format("%m %d %y") + "\"";
    // The text is single-byte text up to its terminator.
    case VT_BSTR: return quoteFactValue(value.text.substr(0, value.text.find('\0')));
    case VT_UI1:
      std::snprintf(room, sizeof room, "0x%02hX", static_cast<unsigned short>(value.bVal));
      return room;
    default: break;
  }
  const char *name = variantTypeName(value.vt);
  return name ? name : "Fish";
}

// Whether a finite value is a decimal of at most seven significant digits,
// which the "%e" text (seven of them) then holds exactly, so that the text reads
// back as the value itself. The value is n / 2^k, that is n * 5^k / 10^k.
bool keepsSevenDigits(double value) {
  if (value == 0) return true;
  double scaled = value;
  int k = 0;
  for (; scaled != std::floor(scaled); ++k) {
    if (k == 24) return false;
    scaled *= 2;
  }
  if (std::fabs(scaled) >= 9007199254740992.0) return false;  // 2^53
  long long digits = std::llabs(static_cast<long long>(scaled));
  for (; k > 0; --k) {
    if (digits > LLONG_MAX / 5) return false;
    digits *= 5;
  }
  while (digits % 10 == 0) digits /= 10;
  return digits < 10000000;
}

// The value a float's "%e" word reads back as; false when the word is no
// number the engine holds.
bool floatField(double value, engine::FactField &field) {
  field.kind = engine::Kind::floating;
  field.valued = true;
  if (keepsSevenDigits(value)) {
    field.floating = value;
    return true;
  }
  field.floating = std::strtod(formatted("%e", value).c_str(), nullptr);
  return std::isfinite(field.floating);
}

void symbolField(const char *text, engine::FactField &field) {
  field.kind = engine::Kind::symbol;
  field.text = text;
}

void integerField(long long value, engine::FactField &field) {
  field.kind = engine::Kind::integer;
  field.valued = true;
  field.integer = value;
}

// A currency or date text between double quotes: sure only without a double
// quote or backslash of its own, which the word does not escape.
bool quotedField(const std::string &text, engine::FactField &field) {
  field.kind = engine::Kind::string;
  field.text = text;
  return text.find_first_of("\\\"") == std::string::npos;
}

}  // namespace

bool VariantToField(const COleVariant &value, engine::FactField &field) {
  field.valued = false;
  switch (value.vt) {
    case VT_BOOL: symbolField(BoolToText(value.boolVal), field); return true;
    case VT_EMPTY:
    case VT_NULL: symbolField("NULL", field); return true;
    case VT_I2: integerField(value.iVal, field); return true;
    case VT_I4: integerField(value.lVal, field); return true;
    case VT_R4: return floatField(static_cast<double>(value.fltVal), field);
    case VT_R8: return floatField(value.dblVal, field);
    case VT_CY: return quotedField(COleCurrency(value.cyVal).Format(0, 0x400), field);
    case VT_DATE: return quotedField(COleDateTime(value.date).Format("%m %d %y"), field);
    case VT_BSTR:
      field.kind = engine::Kind::string;
      field.text.assign(value.text, 0, value.text.find('\0'));
      return true;
    case VT_UI1: {
      char room[8];
      std::snprintf(room, sizeof room, "0x%02hX", static_cast<unsigned short>(value.bVal));
      symbolField(room, field);
      return true;
    }
    default: return false;
  }
}

const char *BoolToText(int value) { return value ? "TRUE" : "FALSE"; }

std::string VariantToText(const COleVariant &value) {
  if (value.vt == VT_BOOL) return BoolToText(value.boolVal);
  std::string text = firstPass(value);
  // The second pass names arrays and references of a base type.
  unsigned code = value.vt;
  if (code & VT_ARRAY) {
    code &= ~static_cast<unsigned>(VT_ARRAY);
    text = "Array of ";
  }
  if (code & VT_BYREF) {
    code &= ~static_cast<unsigned>(VT_BYREF);
    if (value.vt & VT_ARRAY)
      text += "Pointer to ";
    else
      text = "Pointer to ";
  }
  if (code != value.vt) {
    const char *name = variantTypeName(code);
    if (name) text += name;
  }
  return text;
}

const char *DAOFieldTypeName(short type) {
  switch (type) {
    case 1: return "Bool";
    case 2: return "Byte";
    case 3: return "Integer";
    case 4: return "Long";
    case 5: return "Currency";
    case 6: return "Single";
    case 7: return "Double";
    case 8: return "Date";
    case 10: return "Text";
    case 11: return "Long Binary";
    case 12: return "Memo";
    case 15: return "GUID";
    default: return "Unknown";  // 9, the binary type, has no name of its own
  }
}
