// Database values as the words of a row fact.
#ifndef KESTRELON_DATA_VALUES_H
#define KESTRELON_DATA_VALUES_H

#include <string>

#include "platform/dao/values.h"

// One field value as the word it is in a record fact: numbers bare, texts,
// currencies and dates in double quotes (a text's own double quotes and
// backslashes escaped), empty and null values as NULL, truth values as TRUE or
// FALSE, and other types by their names. Reads nothing but the value.
std::string VariantToText(const COleVariant &value);

// "TRUE" for any non-zero value, "FALSE" for zero.
const char *BoolToText(int value);

// The name of a DAO field type code; "Unknown" for any code without one.
const char *DAOFieldTypeName(short type);

#endif
