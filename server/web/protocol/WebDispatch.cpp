#include "server/web/protocol/WebDispatch.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/structure/SecurityManager.h"
#include "framework/system/HandleBuffer.h"
#include "platform/Memory.h"
#include "server/clients/DebugLog.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/pages/WebMimeTypes.h"
#include "server/web/protocol/CgiScripts.h"
#include "server/web/protocol/StatusPages.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDialogFlags.h"
#include "server/web/protocol/WebLog.h"
#include "server/web/protocol/WebMethods.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebSessionDispatch.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebStaticFiles.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/TaskUser.h"

namespace server {

const WebUrlKind WebUrlKinds[kWebUrlKindCount] = {
    {"/Q7Bin", 0, 1},
    {"/Q7Img/Q7static", 0, 1},
    {"/Q7Img/Q7mbarpict", 0, 1},
    {"/Q7Img/Q7trueres/996", 0, 1},
    {"/Q7Img/Q7trueres/550", 0, 1},
    {"/Q7Img/Q7res", 0, 1},
    {"/Q7Method", 1, 3},
    {"/Q7Home", 2, 1},
    {"/Q7Resync", 2, 1},
    {"/Q7Menu", 2, 1},
    {"/Q7Dataentry", 2, 2},
    {"/Q7Layout", 2, 1},
    {"/Q7Disprec", 2, 1},
    {"/Q7DisplaySel", 2, 1},
    {"/Q7Img/Q7Var", 2, 1},
    {"/Q7Img/Q7Field", 2, 1},
    {"/Q7Img/Q7Layout", 2, 1},
    {"/Q7Map", 2, 1},
    {"/Q7File", 2, 1},
    {"/Q7Frame", 2, 1},
    {"/Q7Tab", 2, 1},
    {"/Q7Process", 2, 1},
    {"/Q7Cgi", 3, 3},
    {"/cgi-bin", 3, 3},
    {"/Q7Stats", 3, 1},
    {"/Q7Htmlstats", 3, 1},
    {"/Q7Cacheclear", 3, 1},
    {"/Q7Blank", 3, 1},
    {"/Q7WebTest", 3, 1},
    {"/Q7ImgField", 3, 1},
    {"/Q7Refresh", 5, 1},
    {"/Q7Action", 6, 3},
    {"/Q7SSI", 3, 2},
    {"/Q7Wsdl", 6, 1},
};

namespace {

constexpr SInt16 kBadRequestLength = 24;
constexpr const char kBadRequestBody[] = "HTTP/1.0 400 Bad request";
constexpr SInt16 kForbiddenPage = 54;
constexpr SInt16 kNotFoundPage = 45;
constexpr SInt16 kNoSessionPage = 56;
constexpr SInt16 kAbortedPage = 50;

bool UrlStartsWith(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  // ASCII letters fold, nothing else: the prefixes are ASCII, and the C
  // library's tolower (a call a byte, and the locale's) led the dispatch.
  const auto fold = [](char c) {
    const UInt8 b = UInt8(c);
    return b >= 'A' && b <= 'Z' ? UInt8(b + 32) : b;
  };
  for (size_t i = 0; i < prefix.size(); ++i)
    if (fold(text[i]) != fold(prefix[i])) return false;
  return true;
}

bool SameTextNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UrlStartsWith(a, b);
}

bool UrlEndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         SameTextNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// The web-connection method's result as a dispatch result: its errors, else 0.
SInt16 WebConnectionResult(const std::string& url) {
  const SInt32 result = RunWebConnection(url);
  return result < 0 ? SInt16(result) : SInt16(0);
}

// The URL cut at "?" and at "$".
std::string UrlPath(const std::string& url) {
  const size_t cut = url.find_first_of("?$");
  return cut == std::string::npos ? url : url.substr(0, cut);
}

SInt32 MimeFlags(const std::string& path) {
  return LookUpMimeTypeText(path.data(), SInt32(path.size()), nullptr);
}

// The head alone, written into the reply buffer and sent raw.
OSErr SendHeadRaw(WebTaskFields& web) {
  web.replySent = 1;
  return SendReplyHead(web);
}

// The statistics pages: open while the database's passwords are not in use;
// otherwise only for the Designer or an administrator.
bool StatisticsAllowed(WebTaskFields& web) {
  VWebContext& context = *web.context;
  const VSecurityProvider* provider = SecurityManager().GetProvider();
  if (provider == nullptr || provider->PasswordsOff()) return true;
  VSecurityToken* token = AuthenticateWebUser(context.GetUserName(), context.GetPassword());
  if (token == nullptr) {
    ++WebServer().statistics.failedAuthentications;
    return false;
  }
  const bool allowed = token->IsDesigner() || token->IsAdministrator();
  token->Release();
  return allowed;
}

SInt16 SendStatisticsUrl(WebTaskFields& web, const std::string& path) {
  if (!StatisticsAllowed(web)) {
    web.authenticationRequired = 1;
    return 0;
  }
  if (SameTextNoCase(path, "/Q7CACHECLEAR")) ClearWebPageCache();
  (void)SendWebServerStatistics(web, SameTextNoCase(path, "/Q7HTMLSTATS"));
  web.replySent = 1;
  return 0;
}

bool IsStatisticsUrl(const std::string& path) {
  return SameTextNoCase(path, "/Q7STATS") || SameTextNoCase(path, "/Q7HTMLSTATS") ||
         SameTextNoCase(path, "/Q7CACHECLEAR");
}

// A URL the web-connection method answers, its leading "/" dropped when
// 'wsla' is on (not for "/" itself).
SInt16 RunWebConnectionFor(std::string url) {
  if (CurrentWebSettings().WebRemoveSlash != 0 && url.size() > 1 && url[0] == '/') url.erase(0, 1);
  const SInt16 result = WebConnectionResult(url);
  if (shell::taskuser* self = shell::CurrentProcessRecord()) self->kind = shell::kWebProcessKind;
  return result;
}

// The log line of the request: the reply's status, the Basic user and,
// when a reply was written, its length.
void FinishWebLogLine(WebTaskFields& web) {
  VWebContext& context = *web.context;
  WebLogRecord& record = context.LogRecord();
  if (!record.active) return;
  const VHTTPHeader& head = context.ReplyHead();
  record.status = SInt16(head.GetStatus());
  SetWebLogUser(&record, context.GetUserName());
  if (GetBufferLength(&web.reply) > 0) record.byteCount = head.GetContentLength();
  WriteWebLogEntry(record);
}

// The page the result asks for, unless a reply went out already.
// A SOAP POST: the SOAP server answers, or leaves its fault (or its 401 or
// 403 head) in the reply buffer, which goes out raw unless it replied.
SInt16 SoapRequest(WebTaskFields& web, const std::string& url) {
  auto* handle = CurrentWebDispatchSeams().handleSoapRequest;
  if (handle == nullptr) return kWebNotFound;
  OSErr readError = noErr;
  SInt16 result = 0;
  {
    // A SOAP call has no browser to show a form to.
    const WebDialogFlags noDialogs(false);
    result = handle(web, url, &readError);
  }
  if (!web.replySent && GetBufferLength(&web.reply) > 0) {
    // The SOAP server wrote the head itself: when it says close, or gives
    // no length, only the end of the connection ends the reply, so the
    // client would wait out the keep-alive time-out for it.
    VHTTPHeader head;
    (void)head.ParseReplyHead(LockBufferData(&web.reply), GetBufferLength(&web.reply));
    std::string connection;
    if (!head.HasField("Content-Length") ||
        (head.GetField("Connection", &connection) && ConnectionListHolds(connection, "close")))
      web.context->CancelKeepAlive();
    (void)SendRaw(web, LockBufferData(&web.reply), GetBufferLength(&web.reply));
    web.replySent = 1;
  }
  return result;
}

void AnswerResult(WebTaskFields& web, SInt16 result) {
  const SInt16 page = StatusPageForResult(result, web.replySent != 0);
  if (page != 0) (void)SendStatusPage(web, page);
}

}  // namespace

WebDispatchSeams& CurrentWebDispatchSeams() {
  static WebDispatchSeams seams;
  return seams;
}

SInt16 FindWebUrlKind(const std::string& url) {
  for (const WebUrlKind& row : WebUrlKinds)
    if (UrlStartsWith(url, row.prefix)) return row.kind;
  return -1;
}

SInt16 StatusPageForResult(SInt16 result, bool replySent) {
  if (result <= -10001 && result >= -10051) return 0;
  if (replySent) return 0;
  switch (result) {
    case 0:
    case -120:
    case -43:
    case -35: return 45;
    case -108: return 46;
    case -10: return 57;
    case -3: return 48;
    case -2: return 52;
    default: return 51;
  }
}

bool ClassifyWebUrl(WebTaskFields& web, const std::string& url, SInt32* sessionIndex,
                    bool* newSessionWanted) {
  VWebContext& context = *web.context;
  const SInt16 method = context.GetMethod();
  *newSessionWanted = false;
  if (method == kWebMethodPost && UrlStartsWith(url, "/Q7SOAP")) {
    *sessionIndex = 0;
    context.SetSoapRequest(true);
    return false;
  }
  if (method != kWebMethodGet && method != kWebMethodPost) return false;
  SInt16 kind = FindWebUrlKind(url);
  if (kind < 0 && url.find("/cgi-bin/") != std::string::npos) kind = 3;
  const bool namesSession = context.GetSessionKey() != -2;
  switch (kind) {
    case 0: *sessionIndex = -2; return true;
    case 1:
      if (!namesSession) *newSessionWanted = true;
      return true;
    case 2:
    case 5: return true;
    case 3: *sessionIndex = 0; return false;
    case 6: return namesSession;
    default: break;
  }
  if (UrlEndsWith(UrlPath(url), ".class")) {
    *sessionIndex = 0;
    return false;
  }
  *sessionIndex = 0;
  if (url == "/") return CurrentWebSettings().NonContextual() == 0;
  return CurrentWebSettings().NonContextual() == 0;
}

SInt16 DispatchWebGet(WebTaskFields& web, const std::string& received) {
  VWebContext& context = *web.context;
  const WebDispatchSeams& seams = CurrentWebDispatchSeams();
  std::string url = received;
  web.replySent = 0;
  shell::YieldIfSliceExpired();
  if (url.find("/cgi-bin/") != std::string::npos) return RunCgiScript("GET");
  if (UrlStartsWith(url, "/Q7")) {
    if (UrlStartsWith(url, "/Q7SSI")) {
      (void)SendStatusPage(web, kForbiddenPage);
      return 0;
    }
    if (UrlStartsWith(url, "/Q7ImgField/")) return SendFieldPicture(web, url);
    if (SameTextNoCase(UrlPath(url), "/Q7WSDL") || UrlStartsWith(url, "/Q7WSDL/"))
      return CurrentWebSettings().vSoapAllow != 0 && seams.sendWsdl != nullptr ? seams.sendWsdl(web)
                                                                               : kWebNotFound;
    if (SameTextNoCase(UrlPath(url), "/Q7WEBTEST")) return SendWebTestPage(web);
    if (SameTextNoCase(UrlPath(url), "/Q7BLANK")) return SendBlankPage(web);
    if (UrlStartsWith(url, "/Q7ACTION/")) {
      const std::string form = context.GetFormData();
      if (!form.empty()) return RunActionUrl(url, form, nullptr, 1);
      return RunWebMethod(url, nullptr, nullptr);
    }
    if (UrlStartsWith(url, "/Q7CGI/") || UrlStartsWith(url, "/Q7CGI?")) {
      const std::string form = context.GetFormData();
      if (!form.empty()) return RunActionUrl(url, form, nullptr, 0);
      return WebConnectionResult(url);
    }
  }
  if (!url.empty() && url.back() == '/') {
    if (!web.defaultPage.empty()) {
      url += web.defaultPage;
    } else {
      return RunWebConnectionFor(url);
    }
  }
  const std::string path = UrlPath(url);
  const SInt32 flags = MimeFlags(path);
  if (flags & kMimeParsedPage) {
    const std::string file = path.substr(path[0] == '/' ? 1 : 0);
    if (WebFileExists(file, true)) {
      if (web.pendingPage) DisposeHandle(web.pendingPage);
      web.pendingPage = NewHandle(Size(file.size()));
      if (web.pendingPage) std::memcpy(*web.pendingPage, file.data(), file.size());
      return 0;
    }
    return RunWebConnectionFor(url);
  }
  if (IsStatisticsUrl(path)) return SendStatisticsUrl(web, path);
  if (WebServer().onlyImages && !(flags & kMimeImage)) return RunWebConnectionFor(url);
  if (flags & kMimePhpScript) return kWebNotFound;
  const SInt16 result = SendStaticFile(web, path);
  if (result == 0) web.replySent = 1;
  if (result == 0 || result == -108 || (result <= -10000 && result >= -10051)) return result;
  return RunWebConnectionFor(url);
}

namespace {

// Answers a request refused before it is dispatched with its status and
// no body, and ends the connection: what follows its head cannot be read as
// the client meant it.
void RefuseWebRequest(WebTaskFields& web, SInt16 status) {
  VHTTPHeader& head = web.context->ReplyHead();
  head.SetStatus(status);
  head.SetContentLength(0);
  head.SetField("Connection", "close", true);
  (void)SendHeadRaw(web);
  web.lastWebError = web.lastWebError != 0 ? web.lastWebError : -1;
}

}  // namespace

OSErr ReadWebRequestBody(WebTaskFields& web, SInt32 length) {
  // The head stays in the request buffer; the body is read behind it.
  const SInt32 headLength = GetBufferLength(&web.request);
  std::string head(reinterpret_cast<const char*>(LockBufferData(&web.request)), size_t(headLength));
  static const unsigned char kLineEnd[] = "\2\r\n";
  const OSErr err = ReadWebRequest(web, kLineEnd, length);
  if (err == noErr) {
    Handle body = NewHandle(Size(GetBufferLength(&web.request)));
    if (body) std::memcpy(*body, LockBufferData(&web.request), size_t(GetHandleSize(body)));
    web.context->ReplaceHandle(VWebContext::Slot::kBody, body);
  }
  web.request.length = web.request.position = 0;
  (void)PutBufferBytes(&web.request, head.data(), SInt32(head.size()));
  return err;
}

SInt16 DispatchWebPost(WebTaskFields& web, const std::string& url, OSErr* readError) {
  VWebContext& context = *web.context;
  web.replySent = 0;
  *readError = noErr;
  const SInt32 length = context.GetContentLength();
  Handle boundary = nullptr;
  if (length > 0) {
    boundary = GetMultipartBoundary(LockBufferData(&web.request), GetBufferLength(&web.request));
    *readError = ReadWebRequestBody(web, length);
  }
  context.ReplaceHandle(VWebContext::Slot::kBoundary, boundary);
  if (*readError != noErr) return SInt16(*readError);
  if (UrlStartsWith(url, "/Q7SSI")) return kWebNotFound;
  if (url.find("/cgi-bin/") == std::string::npos) {
    const std::string body = context.GetFormData();
    const SInt16 mode = UrlStartsWith(url, "/Q7ACTION/") ? 1 : 0;
    return RunActionUrl(url, body, boundary, mode);
  }
  return RunCgiScript("POST");
}

std::string ProcessHomePage(const shell::taskuser* process) {
  if (process != nullptr && process->webHomePage[0] != 0)
    return std::string(reinterpret_cast<const char*>(process->webHomePage + 1),
                       process->webHomePage[0]);
  return CurrentWebSettings().HomePage();
}

SInt16 SendPendingReply(WebTaskFields& web) {
  if (web.replySent) return 0;
  VWebContext& context = *web.context;
  // A method that chose a CGI script and sent nothing else: the script
  // answers, as if the browser had asked for it with GET.
  if (web.redirect == nullptr && web.pendingPage == nullptr) {
    const Handle script = context.GetHandle(VWebContext::Slot::kCgiPath);
    if (script != nullptr && GetHandleSize(script) > 0) return RunCgiScript("GET");
  }
  if (web.redirect != nullptr) {
    VHTTPHeader& head = context.ReplyHead();
    head.SetStatus(302);
    head.SetField("Location", std::string_view(*web.redirect, size_t(GetHandleSize(web.redirect))),
                  true);
    head.SetField("Connection", "close", true);
    DisposeHandle(web.redirect);
    web.redirect = nullptr;
    return SInt16(SendHeadRaw(web));
  }
  if (web.pendingPage == nullptr) return kWebNotFound;
  const std::string page(*web.pendingPage, size_t(GetHandleSize(web.pendingPage)));
  if (web.pendingText == nullptr) {
    const WebDispatchSeams& seams = CurrentWebDispatchSeams();
    return seams.sendPageByName ? seams.sendPageByName(page) : SendStaticFile(web, page);
  }
  const OSErr err = SendWebText(web, web.pendingText, web.pendingTextType);
  DisposeHandle(web.pendingText);
  web.pendingText = nullptr;
  web.pendingTextType.clear();
  return SInt16(err);
}

namespace {

WebRequestOutcome ServeOneWebRequest() {
  WebRequestOutcome outcome;
  shell::taskuser* self = shell::CurrentProcessRecord();
  WebTaskFields* fields = CurrentWebFields();
  if (self == nullptr || fields == nullptr) return outcome;
  WebTaskFields& web = *fields;
  VWebContext& context = PrepareWebContext(web);
  web.lastWebError = 0;
  ForgetHandedOnWebFile();
  web.nonContextual = CurrentWebSettings().NonContextual();
  web.replySent = 0;
  web.authenticationRequired = 0;
  ++WebServer().statistics.requests;
  (void)ClearReplyBuffer(web);
  static const unsigned char kHeadEnd[] = "\4\r\n\r\n";
  // A connection that closed or a head past its limit: nothing is
  // dispatched nor logged, and the connection is closed; a head past its
  // limit is told why first.
  if (ReadWebRequest(web, kHeadEnd, -1) != noErr) {
    if (WebHeadPastLimit(web)) {
      const bool lineEnded = std::memchr(LockBufferData(&web.request), '\n',
                                         size_t(GetBufferLength(&web.request))) != nullptr;
      web.lastWebError = 0;  // the connection itself is sound: the answer goes out
      RefuseWebRequest(web, lineEnded ? 431 : 414);
    }
    return outcome;
  }
  BeginWebLogEntry(web);
  const bool parsed =
      context.ParseRequest(LockBufferData(&web.request), GetBufferLength(&web.request));
  (void)parsed;
  if (context.IsRefused()) {
    RefuseWebRequest(web, context.RefusalStatus());
    return outcome;
  }
  // A body on a GET or HEAD is read and dropped: a proxy in front forwards
  // it with its head as one request, and left on the connection it would be
  // read as the next.
  const SInt16 method = context.GetMethod();
  if ((method == kWebMethodGet || method == kWebMethodHead) && context.GetContentLength() > 0) {
    if (ReadWebRequestBody(web, context.GetContentLength()) != noErr) return outcome;
    context.ReplaceHandle(VWebContext::Slot::kBody, nullptr);
  }
  SInt16 result = 0;
  std::string url;
  bool debugLogged = false;
  if (context.RequestLineValid()) {
    url = context.GetFullUrl();
    if (Handle logged = NewHandle(Size(url.size()))) {
      std::memcpy(*logged, url.data(), url.size());
      VDebugLogger::BeginWebUrl(logged);
      DisposeHandle(logged);
      debugLogged = true;
    }
    const size_t nameLength = std::min<size_t>(url.size(), 31);
    self->name[0] = UInt8(std::min<size_t>(nameLength, sizeof self->name - 2));
    std::memcpy(self->name + 1, url.data(), self->name[0]);
    SInt32 sessionIndex = 0;
    bool newSession = false;
    const bool contextual = ClassifyWebUrl(web, url, &sessionIndex, &newSession);
    web.nonContextual = contextual ? 0 : 1;
    web.sessionIndex = sessionIndex;
    if (CredentialsRefusedOnPlainConnection(web)) {
      context.ReplyHead().SetStatus(403);
      (void)SendStatusPage(web, kForbiddenPage);
      result = 0;
    } else if (contextual && context.GetMethod() != kWebMethodHead) {
      result = ServeContextualRequest(url);
    } else {
      switch (context.GetMethod()) {
        case kWebMethodGet: result = DispatchWebGet(web, url); break;
        case kWebMethodHead:
          context.ReplyHead().SetContentLength(0);
          context.ReplyHead().SetField("Connection", "close", true);
          result = SInt16(SendHeadRaw(web));
          outcome.keepConnection = false;
          web.lastWebError = web.lastWebError != 0 ? web.lastWebError : -1;
          break;
        default:
          if (context.IsSoapRequest()) {
            result = SoapRequest(web, url);
          } else {
            OSErr readError = noErr;
            result = DispatchWebPost(web, url, &readError);
          }
          break;
      }
    }
  } else {
    VHTTPHeader& head = context.ReplyHead();
    head.SetStatus(400);
    head.SetContentLength(kBadRequestLength);
    head.SetField("Connection", "close", true);
    if (SendHeadRaw(web) == noErr) (void)SendRaw(web, kBadRequestBody, kBadRequestLength);
    web.lastWebError = web.lastWebError != 0 ? web.lastWebError : -1;
  }
  if (result == 0 && web.authenticationRequired && self->abortRequested) {
    // The authentication aborted the process meanwhile: no credentials
    // would help, so no 401 asks for them.
    web.authenticationRequired = 0;
    (void)SendStatusPage(web, kAbortedPage);
  } else if (result == 0 && web.authenticationRequired) {
    web.authenticationRequired = 0;
    VHTTPHeader& head = context.ReplyHead();
    head.SetStatus(401);
    head.SetContentLength(0);
    head.SetField("Connection", "close", true);
    result = SInt16(SendHeadRaw(web));
    web.lastWebError = web.lastWebError != 0 ? web.lastWebError : -1;
  } else if (result == 0 && context.RequestLineValid()) {
    result = SendPendingReply(web);
  }
  AnswerResult(web, result);
  (void)FinishReplyBody(web);
  if (debugLogged) VDebugLogger::EndWebUrl();
  if (web.connection != 0) FinishWebLogLine(web);
  // A path that answered without reading the body it was sent (a refusal,
  // a status page) leaves it on the connection: the connection ends.
  if (context.GetContentLength() > 0 && !context.BodyRead() && web.lastWebError == 0)
    web.lastWebError = -1;
  // The head that went out decides too: one that said "close" (a redirect,
  // a method's own field) ends the connection.
  std::string said;
  const bool headCloses =
      context.ReplyHead().GetField("Connection", &said) && SameTextNoCase(said, "close");
  outcome.keepConnection = web.connection != 0 && KeepConnectionAlive(web) && !headCloses;
  outcome.reusable = web.methodRan == 0;
  // The per-request state back to its start.
  if (web.pendingPage) DisposeHandle(web.pendingPage);
  web.pendingPage = nullptr;
  if (web.pendingText) DisposeHandle(web.pendingText);
  web.pendingText = nullptr;
  if (web.redirect) DisposeHandle(web.redirect);
  web.redirect = nullptr;
  ForgetHandedOnWebFile();
  web.defaultPage = ProcessHomePage(self);
  return outcome;
}

}  // namespace

WebRequestOutcome ServeWebRequest() {
  const WebRequestOutcome outcome = ServeOneWebRequest();
  // What came after the request on a connection that ends (a body left
  // unread, a pipelined request) belongs to it alone: the process's next
  // connection starts with its own bytes.
  if (!outcome.keepConnection)
    if (WebTaskFields* web = CurrentWebFields()) web->carried.clear();
  return outcome;
}

}  // namespace server
