// The WSDL writer: a GET of "/Q7WSDL" (or "/Q7WSDL/...") is answered with a
// WSDL 1.1 document describing every method offered as a web service and
// published in WSDL, in rpc-encoded style for "/Q7SOAP/", or, for a URL
// beginning "/Q7WSDL/DOC", in document-literal style for "/Q7SOAP/DOC".
// The service is named after the database's SOAP service name ('SOse') and
// the target namespace is its SOAP namespace ('SOna').
//
// The Host field of the request goes into soap:address only when it is a
// host name or address with an optional port; anything else counts as
// absent, so a forged Host cannot write markup into the document. Every
// name and text written is XML-escaped.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace server {

struct WebTaskFields;

// Answers the web process's request with the document (or, without the XML
// library, a 500 "XML parser not Loaded" head) and marks the reply sent.
SInt16 SendWsdl(WebTaskFields& web);

// The document for a URL; `host` is the Host field (empty: none), `port`
// the web server's, `secure` the connection's.
std::string BuildWsdl(const std::string& url, const std::string& host, SInt32 port, bool secure);

// "ArrayOffloat", "ArrayOfint", "ArrayOfdate", "ArrayOfboolean" or
// "ArrayOfstring" (every other array type).
const char* ArrayTypeName(UInt8 type);

// Whether a Host field is a host name, an IPv4 address or a bracketed IPv6
// address, with an optional ":port".
bool IsPlainHostField(const std::string& host);

// The text of a method comment resource ('CCHE' and the other "..HE"
// types, 'TEXT'), empty when there is none or it cannot be read.
std::string LoadCommentText(ResType type, SInt16 id);

}  // namespace server
