// The writers of an HTTP reply head: the status line and the header fields,
// shared by the web server's replies and the SOAP server's answers.
//
// Every line ends with CR LF and the head with an empty line. A field whose
// name or value holds a CR or an LF would end the head early or add lines a
// method never meant (header splitting): such a field is left out and the
// log says so.
#pragma once

#include <string>
#include <vector>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace server {

// HTTP version codes.
inline constexpr SInt16 kHttp09 = 0x090;
inline constexpr SInt16 kHttp10 = 0x100;
inline constexpr SInt16 kHttp11 = 0x110;

// What a written head recorded: its status and content length.
struct HttpReplyContext {
  SInt32 status = 0;
  SInt32 contentLength = 0;
};

// The reason text of a status (200 "OK" ... "Arg." for any other).
const char* HttpReasonText(SInt32 status);

// "HTTP/0.9 ", "HTTP/1.0 " or (any other version code) "HTTP/1.1 ", the
// status in decimal, a blank, the reason (`reason`, or the standard text when
// null) and CR LF. The status goes to `context` when given.
[[nodiscard]] OSErr WriteHttpStatusLine(HandleBuffer* buffer, SInt16 version, SInt32 status,
                                        const char* reason, HttpReplyContext* context);

// The server banner and the date unless `names` holds such fields, for 401 a
// Basic challenge with the realm, for a content length above 0 its field and
// "Content-type: text/xml", then every field of `names`/`values` (parallel;
// either may be null) with a non-empty name, then the empty line. Field
// names are matched without regard to case. The length goes to `context`.
[[nodiscard]] OSErr WriteHttpHeaderFields(HandleBuffer* buffer, SInt32 status, SInt32 contentLength,
                                          const std::vector<std::string>* names,
                                          const std::vector<std::string>* values,
                                          HttpReplyContext* context);

// The status line, then the header fields.
[[nodiscard]] OSErr WriteHttpReplyHead(HandleBuffer* buffer, SInt16 version, SInt32 status,
                                       const char* reason, SInt32 contentLength,
                                       const std::vector<std::string>* names,
                                       const std::vector<std::string>* values,
                                       HttpReplyContext* context);

// The banner: "Q7_Ravelin_D/2004" when bare, else "Server: Q7_Ravelin_D/2004".
const char* GetWebServerBanner(bool bare);

// Whether two field names are the same field (ASCII letters without case).
bool SameHttpFieldName(std::string_view a, std::string_view b);

}  // namespace server
