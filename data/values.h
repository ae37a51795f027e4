// Database values as the words of a row fact.
#ifndef KESTRELON_DATA_VALUES_H
#define KESTRELON_DATA_VALUES_H

#include <string>

#include "base/engine.h"
#include "platform/dao/values.h"

// One field value as the word it is in a record fact: numbers bare, texts,
// currencies and dates in double quotes (a text's own double quotes and
// backslashes escaped), empty and null values as NULL, truth values as TRUE or
// FALSE, and other types by their names. Reads nothing but the value.
std::string VariantToText(const COleVariant &value);

// The one field that the engine's reader makes of VariantToText's word, built
// from the value itself: a number as its value (a float as the value its text
// reads back as, however many digits the text keeps), a text as it is up to its
// terminator. False for a value whose word is not one sure field (a float that
// is not finite, other types); the caller then uses the word.
bool VariantToField(const COleVariant &value, engine::FactField &field);

// "TRUE" for any non-zero value, "FALSE" for zero.
const char *BoolToText(int value);

// The name of a DAO field type code; "Unknown" for any code without one.
const char *DAOFieldTypeName(short type);

#endif
