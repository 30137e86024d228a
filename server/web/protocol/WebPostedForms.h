// Posted forms: the fields of a URL-encoded or multipart/form-data body (or
// of a query), and how a field becomes a process variable.
//
// The parser trusts nothing of the body: every length comes from the bytes
// it has, a part without the head a browser writes ends the parsing, and
// the fields before it stay delivered.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace server {

// Receives one field: its name (for URL-encoded fields %-decoded, its first
// "." made "_"), its value and whether it is an uploaded file (then its
// bytes unconverted; otherwise decoded and converted from the browser's
// character set).
using FormFieldCallback = void (*)(const std::string& name, const std::string& value, bool isFile,
                                   void* userData);

// Calls `callback` for each field of `data` in order. NUL, LF and CR bytes
// at the end are dropped first. Without a boundary (null or empty) the
// data are URL-encoded ("a=1&b=2"): a field without "=", or with "=" first,
// ends the parsing. With one, each part between boundaries needs
// "Content-Disposition: form-data; name" and a quoted name in its head.
void ParseMultipartForm(const std::string& data, Handle boundary, FormFieldCallback callback,
                        void* userData);

// The callback that stores a posted field into the running process: "OK"
// sets the OK variable (1 unless the value is empty); a process variable
// (or an element of one) receives the value converted to its type; any
// other name, interprocess variables included, is ignored and logged once
// per name. `userData` is not read.
void AssignFormVariable(const std::string& name, const std::string& value, bool isFile,
                        void* userData);

}  // namespace server
