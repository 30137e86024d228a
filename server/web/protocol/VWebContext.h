// VWebContext: the request a web process is serving, parsed, with the head
// of its reply and the record of its web log line.
//
// A web process makes its context at its first request and resets it before
// each later one; the count of requests parsed survives the resets, so the
// keep-alive limit counts every request the process served, across
// connections.
//
// Parsing trusts nothing of the request: the head read is bounded, and a
// head that a proxy in front could read otherwise than this server makes the
// request "refused": it is neither dispatched nor logged, it is answered
// with a status of its reason and its connection is closed. The reasons: a
// body length that is negative or not a number, or two that differ (400);
// a transfer coding (411 when it ends with "chunked", a body of unknown
// length this server does not read; 400 otherwise); a body length beyond
// the body limit (413); more fields than a browser sends (431); a lone CR
// in the head (400), which one proxy takes for a line end and another for
// a blank.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/VObject.h"
#include "platform/Clock.h"
#include "platform/MacTypes.h"
#include "server/web/protocol/WebSessions.h"
#include "shell/ProcessControl.h"

namespace server {

class VHTTPHeader;
struct WebTaskFields;

// Method codes.
enum : SInt16 {
  kWebMethodInvalid = 0,
  kWebMethodGet = 1,
  kWebMethodPost = 2,
  kWebMethodHead = 3,
  kWebMethodOther = 4,
};

// Whether a "Connection" field's comma-separated tokens hold `token`
// ("close", "Keep-Alive"), letter case and blanks ignored.
bool ConnectionListHolds(std::string_view list, std::string_view token);

// The most header fields a request may carry.
inline constexpr SInt32 kMaxRequestFields = 100;

// 1 GET ("GET " over 3 bytes), 2 POST and 3 HEAD ("POST ", "HEAD " over 4),
// letters in any case and the blank required; 4 otherwise.
SInt16 ParseHttpMethod(const void* bytes, SInt32 length);

// The web log line's record, as plain values; the web log formats it.
struct WebLogRecord {
  SInt32 active = 0;
  SInt32 clientAddress = 0;
  std::string identity;  // at most 255 bytes
  std::string user;      // at most 255 bytes
  SInt16 day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  std::string requestLine;  // at most 255 bytes
  SInt16 status = 0;
  SInt32 byteCount = 0;
};

class VWebContext : public VObject {
 public:
  VWebContext();
  ~VWebContext() override;
  VWebContext(const VWebContext&) = delete;
  VWebContext& operator=(const VWebContext&) = delete;

  // Before each request but the first: everything but the request count
  // back to its start, a new reply head with status 200.
  void Reset();

  // Parses the head in bytes[0, length) (the request buffer). Sets the
  // method, the request-line flag, keep-alive asked and the content length,
  // copies the version into the reply head and counts the request. `web`
  // (may be null) gives the session lookup of the suffix. Answers whether
  // the request line and the fields were valid.
  bool ParseRequest(const void* bytes, SInt32 length);
  // A head that a filter rewrote, read again in place of the first: its
  // request line and fields replace the parsed ones and the request is not
  // counted twice. Without a session suffix of its own it keeps the first
  // head's session. The reply head and the log entry stay.
  bool ReparseRequest(const void* bytes, SInt32 length);

  SInt16 GetMethod() const { return method_; }
  const std::string& GetMethodToken() const { return methodToken_; }
  SInt16 GetVersion() const { return version_; }
  bool RequestLineValid() const { return requestLineValid_; }
  // Past a limit or open to two readings (see the file's comment): answer
  // RefusalStatus() and close.
  bool IsRefused() const { return refusal_ != 0; }
  SInt16 RefusalStatus() const { return refusal_; }
  bool KeepAliveAsked() const { return keepAliveAsked_; }
  // A status page closes the connection whatever the client asked.
  void CancelKeepAlive() { keepAliveAsked_ = false; }
  SInt32 GetRequestCount() const { return requestCount_; }
  // A connection handed over from the listener goes on with its own count.
  void SetRequestCount(SInt32 count) { requestCount_ = count; }
  SInt32 GetContentLength() const { return contentLength_; }
  // Whether the body the head announces was read off the connection (by
  // whichever path served the request); one left unread would be taken for
  // the next request, so its connection is not kept.
  void NoteBodyRead() { bodyRead_ = true; }
  bool BodyRead() const { return bodyRead_; }

  // The URL: path (decoded, converted to the program's set, without the
  // session suffix), raw query, decoded query.
  const std::string& GetPath() const { return path_; }
  const std::string& GetQuery() const { return query_; }
  const std::string& GetDecodedQuery() const { return decodedQuery_; }
  bool HasQuery() const { return hasQuery_; }
  // Path, then "?" and the decoded query when the URL had one.
  std::string GetFullUrl() const;
  // The session suffix: key (-2 none), page counter, clicks (-1 none) and
  // the session process found for the key (0 none).
  SInt32 GetSessionKey() const { return sessionKey_; }
  SInt32 GetPageCounter() const { return pageCounter_; }
  SInt16 GetClickX() const { return clickX_; }
  SInt16 GetClickY() const { return clickY_; }
  SInt32 GetSessionIndex() const { return sessionIndex_; }

  // Header fields (bytes as sent); names matched without regard to case.
  bool HasHeaderField(std::string_view name, std::string* value) const;
  // A new handle with the value of the first such field, or null.
  Handle GetHeaderField(std::string_view name) const;
  bool GetHeaderFieldAt(SInt32 index, std::string* name, std::string* value) const;
  SInt32 CountHeaderFields() const { return SInt32(fieldNames_.size()); }

  // Basic credentials, decoded on first request (at most 31 bytes each).
  const std::string& GetUserName();
  const std::string& GetPassword();
  void CopyUserName(unsigned char buffer[32]);
  void CopyPassword(unsigned char buffer[32]);
  bool HasCredentials() const;

  // Whether the connection is secure: asked of the network layer once per
  // request.
  bool IsSecure(const WebTaskFields& web);
  // 1 for the exact SOAP and WSDL paths, else 0.
  SInt16 GetSoapKind() const;
  bool IsSoapRequest() const { return soapRequest_; }
  void SetSoapRequest(bool soap) { soapRequest_ = soap; }

  // The body once read, the multipart boundary, the CGI script: handles the
  // context owns; ReplaceHandle disposes the one held.
  enum class Slot { kBody, kBoundary, kCgiPath, kCgiArgument };
  void ReplaceHandle(Slot slot, Handle handle);
  Handle GetHandle(Slot slot) const;
  // The query for a GET that has one, else the body (not copied).
  std::string GetFormData() const;
  // Head (cut to `headLength`) then the body, made once.
  const std::string& GetRequestText(const void* head, SInt32 headLength);

  VHTTPHeader& ReplyHead() { return *reply_; }
  WebLogRecord& LogRecord() { return log_; }

  // Sending a body in parts.
  SInt32& PriorityCounter() { return priorityCounter_; }
  bool chunkedSending = false;
  bool bufferedSending = false;
  bool partsStarted = false;
  bool chunkSent = false;  // the next chunk size follows a CR LF
  std::string bodyBuffer;
  // A method chose the page of the reply (SEND HTML FILE).
  bool pageChosen = false;
  // A method wrote the reply itself, head and all (its raw data): nothing
  // says where that reply ends, so the connection ends with it.
  bool rawReplyWritten = false;

 private:
  // The request line and fields; a head from the client (not a filter's)
  // is also refused for a lone CR.
  bool ParseHead(const UInt8* bytes, SInt32 length, bool fromClient);
  bool ParseRequestLine(const UInt8* bytes, SInt32 length, SInt32* position);
  void SplitUrl(std::string_view url);
  void TakeSessionSuffix();
  void DecodeCredentials();
  void ApplyFields();

  SInt16 method_ = kWebMethodInvalid;
  std::string methodToken_;
  SInt16 version_ = 0x100;
  bool soapRequest_ = false;
  bool keepAliveAsked_ = false;
  SInt32 requestCount_ = 0;
  Handle handles_[4] = {};
  std::string requestText_;
  bool requestTextMade_ = false;
  SInt16 clickX_ = -1;
  SInt16 clickY_ = -1;
  SInt32 sessionKey_ = -2;
  SInt32 pageCounter_ = 0;
  SInt32 sessionIndex_ = 0;
  std::string path_;
  std::string query_;
  std::string decodedQuery_;
  bool hasQuery_ = false;
  WebLogRecord log_;
  SInt32 priorityCounter_ = 0;
  std::vector<std::string> fieldNames_;
  std::vector<std::string> fieldValues_;
  bool requestLineValid_ = false;
  SInt16 refusal_ = 0;
  SInt32 contentLength_ = -1;
  bool bodyRead_ = false;
  VHTTPHeader* reply_ = nullptr;
  std::string userName_;
  std::string password_;
  bool credentialsDecoded_ = false;
  bool secureKnown_ = false;
  bool secure_ = false;
};

// What the request layer calls into what is built above it: app/WebTemplateServices.cpp installs
// the page renderer and the static sender, server/web/protocol/WebSessionDispatch.cpp
// findSessionProcess; a plug-in's replacement network layer would give receive and send. Empty
// members do what each one's comment says: no session, the connection's component,
// shell::YieldIfSliceExpired, the text as it is, -43.
struct WebRequestHooks {
  // The live process whose session key is `key` (its number), 0 none.
  SInt32 (*findSessionProcess)(SInt32 key) = &FindSessionProcess;
  // A replacement network layer's receive and send (installed by a
  // plug-in); when null the connection's component is called.
  OSErr (*receive)(SInt32 connection, void* buffer, SInt32* length) = nullptr;
  OSErr (*send)(SInt32 connection, const void* data, SInt32 length) = nullptr;
  // Gives way to other processes between blocks of a large reply.
  void (*yield)() = &shell::YieldIfSliceExpired;
  // Renders an HTML, XML or XSL text with its template tags into a new
  // handle (the page renderer installs it); null: the text goes as it is.
  Handle (*rewritePageUrls)(Handle page) = nullptr;
  // The same for a page of the web folder named in a URL; null: -43.
  Handle (*renderPageByName)(std::string_view name) = nullptr;
  // Sends a file of the web folder as it is (the static sender).
  OSErr (*sendStaticFile)(WebTaskFields& web, std::string_view name) = nullptr;
};
WebRequestHooks& CurrentWebRequestHooks();

// The RFC 1123 form only ("Sun, 06 Nov 1994 08:49:37 GMT", fixed positions,
// names in any case); false for RFC 850, asctime and anything else.
bool ParseHttpDate(std::string_view text, DateTimeRec* date);

// The boundary of a multipart/form-data body named in the head: between the
// "=" after "\nContent-Type: multipart/form-data" and the next CR. Null when
// absent or 256 bytes or longer.
Handle GetMultipartBoundary(const void* head, SInt32 length);

}  // namespace server
