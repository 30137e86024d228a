// The small helpers the XML commands share to move text between the
// language's arguments (8-bit Mac Roman) and the XML library (UTF-16): a
// typed document path turned into the system id the parser opens, any
// argument read as text, text written back into an argument of whatever type
// it has, and the two syntax checks of names and element paths. Nothing here
// reports an error: the calling command decides.
#pragma once

#include <string>

#include "framework/core/DateRecord.h"
#include "language/core/CommandParams.h"
#include "platform/MacTypes.h"

namespace server::xml {

// A URL ("http:/" or "file:/" anywhere) or a POSIX path (leading "/") is the
// system id as it stands, and *exists is not touched; one that names a
// device, a FIFO or a socket gives an empty id and *exists false. Otherwise the path is
// a colon path (a bare name lies in the database folder): a volume that is
// not there leaves *systemId as it was and *exists false; anything else
// gives the file's POSIX path (posix) or its full colon path, and *exists
// says whether it is a file that is there. exists may be null.
void XmlPathToSystemId(const std::string& path, std::u16string* systemId, bool posix, bool* exists);

// A value as text: numbers, dates, times and booleans in the framework's
// texts, a BLOB's bytes read as Mac Roman; arrays and pictures give nothing.
std::u16string ValueToVString(const LangValue& value);
// Argument i as text: an evaluated value, a variable, a field of the current
// record (text and BLOB fields) or a parameter of the running method;
// empty when absent or of another form.
std::u16string GetArgumentAsString(language::CommandArgs* args, SInt16 i);
// Stores the text into argument i, converted to the type the variable, field
// or parameter has (see the source for each type). Absent or evaluated
// arguments are left alone.
void SetArgumentFromString(const std::u16string& text, language::CommandArgs* args, SInt16 i);

// A whole XML 1.0 name.
bool IsValidXmlName(const std::u16string& name);
// Every step of a slash path ("/a/b[2]/c") a valid name with an optional
// bracketed index of 1 or more; an empty path is valid.
bool IsValidElementPath(const std::u16string& path);
// "2004-03-15T10:00:00" or "2004-03-15": year, month and day separated by
// "-", ending at an optional "T". Missing parts stay 0.
void ParseXmlDate(const std::u16string& text, DateRecord* date);

}  // namespace server::xml
