// The language value as it crosses the host entry point.
//
// Two forms cross. Plug-ins and the chart module hand the address of a
// value image (HostValueImage, framework/system/HostCallback.h) at `handle`
// or `value1`; that image is the language's LangValue byte for byte (the
// static asserts below pin it), so a value's handles, texts and array
// storage (pointer-wide handles, laid out as language/core/ArrayStorage.h
// says) travel as they are. Only reals differ: an outside caller's real
// lies at +264 in the 10-byte extended form, which is turned into the double
// the language holds before a service reads it and back after.
//
// The framework's own callers (VEngine) instead fill the block's private
// variable record (HostVariable); the second pair of conversions serves them.
#pragma once

#include "framework/system/HostCallback.h"
#include "language/core/LangValue.h"

namespace plugins {

// The value the image holds, in the language's own terms.
inline LangValue* ImageValue(HostValueImage* image) { return reinterpret_cast<LangValue*>(image); }
inline LangValue* ImageValue(void* image) { return static_cast<LangValue*>(image); }

// A real value of an outside caller, in place: the extended form at +264
// into the double, and back. Values of other types are left alone.
void ImageRealToDouble(LangValue* value);
void ImageRealToExtended(LangValue* value);

// The framework's variable record as a language value whose handles are
// the record's own (shared, as the record had them), and back (the record
// then shares the value's handles). A type the record cannot carry gives
// undefined.
void HostVariableToValue(const HostVariable& variable, LangValue* value);
void ValueToHostVariable(const LangValue& value, HostVariable* variable);

}  // namespace plugins
