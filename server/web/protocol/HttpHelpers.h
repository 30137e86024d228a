// HTTP dates and Base64 over handles: the small helpers that the web server,
// the SOAP server and the HTTP client share.
//
// An HTTP date is always the RFC 1123 form in GMT ("Thu, 01 Jan 2004
// 09:05:03 GMT"); the machine's clock runs in local time, so the local time
// is moved to GMT by the machine's offset first. Base64 goes through
// Xerces-C's codec, with a memory manager of ours so that nothing depends on
// the library having been initialised.
#pragma once

#include "platform/Clock.h"
#include "platform/MacTypes.h"

namespace server {

// The machine's offset from GMT in seconds, east positive, at the clock's
// current time.
SInt32 GetGmtDelta();

// The RFC 1123 text of a date-time record (which must already be GMT):
// day name, ", ", two-digit day, month name, year, hh:mm:ss, " GMT".
void FormatHttpDate(const DateTimeRec& date, Str255 out);

// The current time as an HTTP date, moved by mode: 0 (and any unknown mode)
// now; 1 now plus the page life ('tim!', in ticks) divided by 60 seconds;
// 2 now plus a day; -1 now minus a day. Modes 1 and 2 give an empty text
// while the page life is "unlimited" (2,147,483,646 ticks).
void MakeHttpDate(Str255 out, SInt16 mode);

// The page life in ticks that mode 1 adds, and the value meaning unlimited.
inline constexpr SInt32 kUnlimitedPageLife = 2147483646;

// A new handle holding the Base64 text of the handle's bytes (no final line
// feed; the codec's inner line feeds stay); an empty or null handle gives an
// empty handle. Null when the codec refuses or memory runs out.
Handle EncodeBase64Handle(Handle bytes);
// A new handle with the bytes the Base64 text decodes to; null or empty
// input gives an empty handle. Null when the text is not valid Base64.
// Unlike the codec's callers of old, the input handle is left as it was.
Handle DecodeBase64Handle(Handle text);

}  // namespace server
