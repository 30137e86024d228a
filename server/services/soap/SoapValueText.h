// The texts that SOAP messages carry for language values, both ways. Both
// the SOAP server (parameters in, results out) and the SOAP client (its
// parameters and results) go through these two routines, and the ODBC
// bindings use the first for parameter texts. The texts are Mac Roman; the
// message writer and parser convert to and from UTF-8.
#pragma once

#include "platform/MacTypes.h"

struct LangValue;

namespace server {

// A new handle (the caller's) with the value's text: a real with '.', a
// date as yyyy-mm-dd (0000-00-00 for the null date), a boolean "1" or "0",
// integers in decimal, a time as hh:mm:ss followed by the machine's offset
// from GMT ("+01:30", "-05:00"), texts and BLOBs their bytes (Base64 is the
// writer's), anything else empty. Null only when memory runs out.
Handle ValueToSoapText(const LangValue* value);

// Reads a received text (null for none) into the value, by the type the
// value has: real, date, boolean (false only for "0", "false", "False" and
// "FALSE"), integer, longint, time, fixed-length string (cut at its
// length), BLOB (all the bytes; the old BLOB is disposed). Any other type
// becomes a text of at most 32,767 bytes (whatever it owned is disposed).
void SoapTextToValue(Handle text, LangValue* value);

// The date of an XML Schema date or dateTime ("2004-03-05" or
// "2004-03-05T10:00:00"): year before the first '-', month before the
// second, day up to a 'T' or the end. Fields after a missing '-' are left
// as they were.
void ParseSoapDate(ConstStr255Param text, SInt16* day, SInt16* month, SInt16* year);

// Drops the remembered offset from GMT so the next time written reads the
// machine's again (tests that change the time zone).
void ResetSoapGmtOffset();

}  // namespace server
