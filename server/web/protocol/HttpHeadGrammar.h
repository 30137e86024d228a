// The byte classes and the header-field grammar that request heads and the
// heads methods and CGI scripts write in front of their output share.
//
// Field lines are a name of token characters, a colon right after it, blanks,
// and a value up to the line end (inner blanks kept). Names and values are
// kept as the bytes came (Windows Latin for the browser).
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace server {

// Byte classes of the two tables (bits; a byte may have none).
enum : UInt8 {
  kHttpControl = 1,
  kHttpBlank = 2,
  kHttpLineEnd = 4,
  kHttpPunctuation = 8,
  kHttpDigit = 16,
  kHttpHigh = 32,
  kHttpLetter = 64,
  kHttpUrlMark = 128,
};
UInt8 HttpUrlClass(UInt8 byte);
UInt8 HttpTokenClass(UInt8 byte);
// A byte of a method, version or field-name token.
bool IsHttpTokenChar(UInt8 byte);

// Outcome of a field parse.
enum class HttpFieldsResult {
  kValid,    // the fields end with an empty line (or there are none)
  kInvalid,  // a line breaks the grammar, or the bytes end first
  kTooMany,  // more than `maxFields` fields
};

// Parses the fields of bytes[*position, length). When no colon stands within
// the first 150 bytes, there are no fields (valid). Otherwise line by line
// until an empty line; a line ends with CR LF, LF or CR. *position ends
// after what was parsed.
// maxFields < 0: no limit.
HttpFieldsResult ParseHttpFields(const UInt8* bytes, SInt32 length, SInt32* position,
                                 std::vector<std::string>* names, std::vector<std::string>* values,
                                 SInt32 maxFields);

}  // namespace server
