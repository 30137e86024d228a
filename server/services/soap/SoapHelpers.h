// The small routines that the SOAP server, the SOAP client and the HTTP
// client share: the language's types against XML Schema type names, the
// array types a SOAP message can carry, the rule for names that may become
// XML tags, a wildcard match (no-proxy patterns), a joiner for lists of
// short strings and a lookup of a field in a raw HTTP head.
//
// HTTP dates and Base64 over handles are the web server's
// (server/web/protocol/HttpHelpers.h): include that header for them.
#pragma once

#include <string_view>

#include "platform/MacTypes.h"
#include "server/web/protocol/HttpHelpers.h"

struct LangValue;

namespace server {

// The arrays a SOAP message carries: real (14), integer (15), longint (16),
// date (17), text (18), string (21) and boolean (22) arrays. Picture,
// pointer and time arrays are not among them.
bool IsSoapArrayType(UInt8 type);
// The element type written for an array: 14 real, 15 and 16 longint, 17
// date, 21 string (alpha), 22 boolean, every other type text.
UInt8 ElementTypeOfArrayType(UInt8 type);

// The XML Schema type name (without prefix) of a language type: "float",
// "date", "boolean", "int", "time", "base64Binary" (a BLOB, "string" when
// the declared type is text) or "string". A type without a schema name
// gives null when a declared type other than 0 is given, else "string".
const char* XsdNameOfLangType(UInt8 type, UInt8 declaredType);
// The language type of a schema name such as "xsd:dateTime": the prefix up
// to the first ':' is dropped, then the first of "boolean", "int", "time",
// "float" or "double", "date", "string", "base64Binary" that the name holds
// (letter case ignored) decides; asArray asks for the array type. Anything
// else is text.
UInt8 LangTypeFromXsdName(std::string_view name, bool asArray);
// The same for a text value (text, alpha or fixed-length string; any other
// value reads as an empty name).
UInt8 LangTypeFromXsdName(const LangValue* name, bool asArray);

// The count between the first '[' and the first ']' of an arrayType text
// ("xsd:string[3]" gives 3); 0 when either is missing, the ']' comes first
// or nothing countable stands between them.
SInt32 ArrayBoundFromArrayType(std::string_view text);
SInt32 ArrayBoundFromArrayType(const LangValue* text);

// Whether a name can be an XML element name as the WSDL and the envelopes
// write it: not empty, no space, not beginning with a digit.
bool IsXmlTagName(ConstStr255Param name);

// Whether the whole text matches the pattern: '*' any run of characters
// (none too), '?' any one character, every other character itself exactly.
bool WildcardMatch(std::string_view text, std::string_view pattern);

// A list of length-prefixed strings (a 16-bit big-endian count, whose low
// byte is used, then the strings) joined into a new block of byteSize bytes
// (allocated with NewPtr; the caller frees it), each string followed by the
// separator and the last separator replaced by a zero. The caller sizes the
// block for every string and separator; strings that would pass the block
// are cut there so nothing is written beyond it. A count of 0 sets *out to
// null. Nothing at all happens for a null list, a size of 0 or a null out.
void JoinPStringList(const void* list, SInt32 byteSize, Ptr* out, char separator);

// The value of a field in a raw HTTP head: the name must stand at the start
// of a line (right after a CR or LF; the head's very first byte does not
// count), letter case ignored; the value starts after the next ':' and one
// space when present and ends before the next CR or at the end of the head.
// A new handle the caller disposes, or null when the field is absent.
Handle FindRawHeaderValue(const char* fieldName, Handle head);

}  // namespace server
