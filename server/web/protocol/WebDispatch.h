// The requests of a web process, one at a time: the head read and parsed,
// the URL classified and dispatched by method and prefix (special pages,
// statistics, static files, and for the rest the web-connection method),
// failures answered with their status page, the web log line written, and
// the connection kept or closed.
//
// Contextual sessions, action URLs, CGI scripts, the web-connection method,
// page rendering and pictures are reached through WebDispatchSeams; while
// they are empty each answers -43, which the dispatch sends as page 45
// (404). SOAP POSTs and WSDL GETs go to the SOAP server's seams, which
// the web services install; while they are empty they answer page 45 too.
#pragma once

#include <string>

#include "platform/MacTypes.h"
#include "server/web/protocol/WebProcess.h"

namespace shell {
class taskuser;
}

namespace server {

struct WebTaskFields;

// One row of the URL kinds: a prefix (compared in any letter case at the
// start of the URL), its kind and the methods it was meant for (1 GET, 2
// POST, 3 both; carried, not consulted).
struct WebUrlKind {
  const char* prefix;
  SInt16 kind;
  SInt16 methods;
};
inline constexpr int kWebUrlKindCount = 34;
extern const WebUrlKind WebUrlKinds[kWebUrlKindCount];

// Kinds: 0 a contextual page resource needing no session, 1 a method call of
// contextual mode, 2 contextual, 3 never contextual, 5 contextual refresh,
// 6 contextual only when the URL names a session; -1 no row.
SInt16 FindWebUrlKind(const std::string& url);

// Results of the dispatchers (16-bit): 0 answered, -43 not found, -108 no
// memory, -1 session lost, -2 and -3 session states, -10001 to -10051 the
// connection failed.
inline constexpr SInt16 kWebNotFound = -43;

// The status page a result leads to when nothing was sent; 0: none.
SInt16 StatusPageForResult(SInt16 result, bool replySent);

// What the layers above build for the dispatch: app/WebTemplateServices.cpp installs the pages and
// pictures, server/services/soap/SoapServer.cpp the SOAP members. Empty: the request answers -43
// (not found); a page by name goes as a static file, and a SOAP fault becomes a status page.
struct WebDispatchSeams {
  // The picture of a record's field as an image reply.
  SInt16 (*sendFieldPicture)(SInt16 table, SInt16 field, SInt32 record) = nullptr;
  // Whether a table's field is a picture field (false for a bad table or
  // field).
  bool (*isPictureField)(SInt16 table, SInt16 field) = nullptr;
  // A page sent by name through the renderer (template tags); empty: sent
  // as a static file.
  SInt16 (*sendPageByName)(const std::string& path) = nullptr;
  // A POST to "/Q7SOAP...": reads the body, runs the call and answers, or
  // leaves a fault in the reply buffer (sent raw by the dispatch).
  SInt16 (*handleSoapRequest)(WebTaskFields& web, const std::string& url,
                              OSErr* readError) = nullptr;
  // A GET of "/Q7WSDL" or "/Q7WSDL/...", while 'SOOK' allows SOAP.
  SInt16 (*sendWsdl)(WebTaskFields& web) = nullptr;
  // A SOAP fault of the code and text in place of a status page of a SOAP
  // request, written into the reply buffer.
  void (*writeSoapFault)(WebTaskFields& web, SInt32 code, const char* text) = nullptr;
};
WebDispatchSeams& CurrentWebDispatchSeams();

// Whether the request is contextual; fills the session index (0 none, -2 a
// contextual request needing no session) and asks for a new session.
bool ClassifyWebUrl(WebTaskFields& web, const std::string& url, SInt32* sessionIndex,
                    bool* newSessionWanted);
SInt16 DispatchWebGet(WebTaskFields& web, const std::string& url);
SInt16 DispatchWebPost(WebTaskFields& web, const std::string& url, OSErr* readError);
// Reads `length` bytes of body into the context's body handle; the head
// stays in the request buffer. Answers ReadWebRequest's error.
[[nodiscard]] OSErr ReadWebRequestBody(WebTaskFields& web, SInt32 length);
// What a method left: a redirection, a page or data, else the CGI script it
// chose.
SInt16 SendPendingReply(WebTaskFields& web);
// The home page a process serves for "/": its own (SET HOME PAGE), else the
// settings' default.
std::string ProcessHomePage(const shell::taskuser* process);

}  // namespace server
