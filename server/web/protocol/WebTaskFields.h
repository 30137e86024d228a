// The web fields of a process: what a web process keeps while it serves its
// connection. They hang off the process context (taskuser::webServer) and
// belong to the web server, which makes them for a web process and releases
// them when the process ends.
//
// The request buffer holds the head (up to and including its empty line)
// or, while a body is read, the body. Bytes that arrived after the head
// (the body's start, or a pipelined next request) wait in `carried` for the
// next read on the connection, so nothing a client sent is lost.
#pragma once

#include <string>
#include <vector>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}

namespace server {

class VWebContext;

struct WebTaskFields {
  WebTaskFields();
  ~WebTaskFields();
  WebTaskFields(const WebTaskFields&) = delete;
  WebTaskFields& operator=(const WebTaskFields&) = delete;

  VWebContext* context = nullptr;  // owned
  void* soapContext = nullptr;
  SInt16 component = 0;      // the network component of the connection; 0 the replacement layer
  SInt32 connection = 0;     // 0 when none is open
  SInt32 clientAddress = 0;  // IPv4, most significant byte first
  SInt32 serverAddress = 0;
  HandleBuffer request{};
  HandleBuffer reply{};
  std::string carried;
  // Where receives land: it lives as long as the fields, so a receive that
  // a lost connection left pending never writes into freed memory.
  std::vector<UInt8> scratch;
  SInt32 lastWebError = 0;
  SInt32 sessionIndex = 0;
  SInt32 sessionKey = -2;
  SInt32 ownSessionKey = 0;
  SInt32 pageCounter = 0;
  UInt8 replySent = 0;
  Handle pendingPage = nullptr;
  Handle pendingText = nullptr;
  std::string pendingTextType;
  Handle redirect = nullptr;
  // The error text the next form page shows once (a save the form loops
  // could not make); the page writer disposes of it.
  Handle pendingError = nullptr;
  std::string defaultPage;
  SInt32 nonContextual = 1;
  SInt32 methodRan = 0;
  // The requests served on a connection the listener handed over, for the
  // request context's count; -1 once taken (or for none).
  SInt32 connectionRequests = -1;
  SInt16 idle = 0;
  SInt16 authenticationRequired = 0;
  // How a selection shown as HTML is paged (SET HTML PAGING): records a
  // page, the most page links, the picture of the links and whether it is
  // the built-in one.
  SInt32 recordsPerPage = 0;
  SInt32 maxPageLinks = 0;
  SInt16 pagingPicture = 0;
  UInt8 builtInPagingPicture = 1;
};

// The fields of a process context, made on first need; null for null.
WebTaskFields* WebFieldsOf(shell::taskuser* process);
// The running process's, made on first need; null on the main fiber.
WebTaskFields* CurrentWebFields();
// Frees a process's fields (the context and buffers with them).
void ReleaseWebFields(shell::taskuser* process);

// The request context of the fields, made at the first request; later
// requests reset it. The first also sets the connection's receive time-out
// to 'keTI'.
VWebContext& PrepareWebContext(WebTaskFields& web);

// Whether the connection may be served again: keep-alive on, no error on
// the connection, no reply a method wrote itself (its raw data: a method's
// page or text goes with its length and keeps the connection), not
// contextual, the client asked (HTTP/1.1 unless it said "close"), and the
// process's request count within 'keMR'. The connection goes back to the
// listener between requests; a process that ran a method waits for its next
// client with a context of its own (RenewWebProcessForNextClient).
bool KeepConnectionAlive(const WebTaskFields& web);

// Reads from the connection into the request buffer, which it empties
// first (bytes carried from the last read come first). `length` -1 reads a
// head: what has arrived, up to 32,767 bytes a receive, until `terminator`
// (length-prefixed) appears; the buffer then ends with it and what came
// after waits in `carried`. CR LF CR LF, a request head's end, also matches
// the empty line of a head whose lines end in a bare LF, and a lone CR ends
// the head at once (its parse refuses it). A head past 64 KB or 'rmax' ends
// with error 1, what was read left in the buffer (WebHeadPastLimit). Any other length reads exactly
// that many bytes, in receives of at most 4,095 bytes; a length beyond the body limit (the smaller
// of 'rmax' and `web-max-body`) is refused with error 1 before anything is read. A receive of no
// bytes ends with error 1; error 1024 counts as none. The result is also the last web error.
[[nodiscard]] OSErr ReadWebRequest(WebTaskFields& web, ConstStr255Param terminator, SInt32 length);

// The most bytes a head may take.
inline constexpr SInt32 kMaxRequestHead = 64 * 1024;

// Whether the last head read ended because the head grew past its limit
// (rather than because the connection ended).
bool WebHeadPastLimit(WebTaskFields& web);

// `web-credentials-over-tls`: Basic credentials on a plain connection from
// another machine are answered 403.
bool CredentialsRefusedOnPlainConnection(WebTaskFields& web);

}  // namespace server
