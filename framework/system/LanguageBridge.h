// What the framework needs of the language core: the real-number text of the
// language and its display formats. The language core installs its display
// format routines at start-up; until then a display format leaves the text as
// it is.
#pragma once

#include "platform/MacTypes.h"

// The real as decimal text (at most 81 characters) with the system's decimal
// separator, or '.' when dot is true: up to 15 significant digits, no
// trailing zeros, scientific form ("1e+20") for exponents below -4 or from
// 15 up. A NaN gives the empty text, infinities "INF" and "-INF".
void RealToText(const double* value, Str255 out, bool dot);

// Rewrites the length-prefixed Mac Roman text of a number through a numeric
// display format (formats starting with '|' name a stored format).
void ApplyDisplayFormat(Str255 text, ConstStringPtr format);
// The same with the number itself, which travels after the text for the
// formats that read it rather than its text (the scientific one).
void ApplyDisplayFormat(Str255 text, ConstStringPtr format, double value);
// Rewrites a text through an alphanumeric display format.
void ApplyTextDisplayFormat(Str255 text, ConstStringPtr format);

// The language core's routines, installed in HostHooks() (FrameworkGlobals.h).
// The numeric routine finds the 8 bytes of the number right after the text.
using DisplayFormatProc = void (*)(Str255 text, ConstStringPtr format);
// The language core's real text (see RealToText above), which takes the
// place of the framework's stand-in once installed.
using RealTextProc = void (*)(const double* value, Str255 out, bool dot);
