// A language value as a key of a field's type: what a query compares a
// field with when the value comes from the language (a command's parameter,
// a variable named in a query by values, a client's value).
#pragma once

#include "engine/index/sort/FieldKey.h"
#include "language/core/LangValue.h"
#include "platform/MacTypes.h"

namespace language {

// The value as a key of field type `type`: texts for alpha and text fields
// (their first 80 characters), numbers for the numeric fields (reals
// rounded for the integral ones), dates, booleans (a number: non-zero).
// -9966 for a value of another kind, an undefined one included.
[[nodiscard]] OSErr CriterionFromValue(const LangValue& value, UInt8 type, FieldKey* key);
// The same for the variable named by a 46-byte reference (as
// VariableRefToBytes writes it).
[[nodiscard]] OSErr CriterionFromVariable(const UInt8* variable, UInt8 type, FieldKey* key);
// A numeric value's number (real, integer, longint, time, 8-byte integer);
// false for any other kind.
bool NumberOfValue(const LangValue& value, double* number);

}  // namespace language
