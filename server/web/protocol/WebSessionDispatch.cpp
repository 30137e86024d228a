/*
 * Serves the requests of contextual web sessions, in which one process lives on between a
 * browser's requests. ServeContextualRequest finds or opens the session, dispatches the URL or the
 * posted form to it, and lets SendContextualReply send what the session left: a redirect, a
 * pending text or page, its form, or its current page or menu page. RunSessionProcess is the body
 * of the session's process, and the two sides meet through the flags start, started and busy in
 * the shared WebSession record. Whoever changes or reads a session takes it with WaitForSession
 * and gives it back with ReleaseSession, while WatchSession keeps the record valid across waits.
 * InstallWebSessions connects page rendering, template tags and file lookup to the session being
 * served.
 */
#include "server/web/protocol/WebSessionDispatch.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/system/StringLists.h"
#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/web/pages/ContextualPages.h"
#include "server/web/pages/PageRendering.h"
#include "server/web/pages/TemplateTags.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/pages/WebMimeTypes.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/StatusPages.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDialogFlags.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebFilters.h"
#include "server/web/protocol/WebMethods.h"
#include "server/web/protocol/WebPictures.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebSessionActions.h"
#include "server/web/protocol/WebSessions.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebStaticFiles.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

constexpr SInt16 kNoContent = 204;

bool HasNoCase(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  for (size_t i = 0; i + n <= text.size(); ++i) {
    size_t k = 0;
    while (k < n && std::tolower(UInt8(text[i + k])) == std::tolower(UInt8(word[k]))) ++k;
    if (k == n) return true;
  }
  return false;
}

// The web fields of the session process; null once it ended.
WebTaskFields* SessionFields(const WebSession& s) {
  return s.process > 0 ? WebFieldsOf(shell::GetContextAt(s.process)) : nullptr;
}

Handle HandleOfText(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  if (h != nullptr) std::memcpy(*h, text.data(), text.size());
  return h;
}

// The session must end: its loop wakes and returns.
void EndSession(WebSession& s) {
  // A record that is no longer live is left alone. Clearing asleep is what wakes the session's
  // loop, so ending is set before it.
  if (!s.live) return;
  s.ending = true;
  s.asleep = 0;
}

// Keeps the record valid across the yields of one step.
class WatchSession {
 public:
  explicit WatchSession(WebSession* s) : s_(s) {
    if (s_ != nullptr) ++s_->waiters;
  }
  ~WatchSession() {
    if (s_ != nullptr) --s_->waiters;
  }
  WatchSession(const WatchSession&) = delete;
  WatchSession& operator=(const WatchSession&) = delete;

 private:
  WebSession* s_;
};

// Through the reply buffer, so that the session's reply filter sees it.
OSErr SendHeadOnly(WebTaskFields& web) { return SendWebReplyHead(web); }

// A generated page: status 200, not to be kept by the browser, sent whole.
OSErr SendGeneratedPage(WebTaskFields& web, const std::string& page) {
  VHTTPHeader& head = web.context->ReplyHead();
  head.SetStatus(200);
  head.SetLastModifiedNow(true);
  head.SetExpires(2, true);
  head.SetField("Pragma", "no-cache", true);
  head.SetHtmlContentType(true);
  // The length comes from the converted text, since the conversion may change the number of bytes.
  // The body is sent only after the head went out without error.
  Handle body = WebConvertOutgoing(page.data(), SInt32(page.size()));
  if (body == nullptr) return memFullErr;
  head.SetContentLength(SInt32(GetHandleSize(body)));
  OSErr err = SendHeadOnly(web);
  if (err == noErr) err = SendRaw(web, *body, SInt32(GetHandleSize(body)));
  DisposeHandle(body);
  return err;
}

OSErr SendRedirect(WebTaskFields& web, const std::string& location) {
  VHTTPHeader& head = web.context->ReplyHead();
  head.SetStatus(302);
  head.SetField("Location", location, true);
  // The redirect closes the connection on both sides: the field tells the browser, CancelKeepAlive
  // tells this server.
  head.SetField("Connection", "close", true);
  head.SetContentLength(0);
  web.context->CancelKeepAlive();
  return SendHeadOnly(web);
}

// Builds the process name from the string list, or from "Web Session " when the list has no text:
// key 12 gives "Web Session 12". The cut at 31 characters takes from the end, where the key
// stands.
std::string SessionName(SInt32 key) {
  Str255 text;
  GetIndStringText(text, kWebStringList, kSessionNameItem);
  std::string name = text[0] != 0 ? std::string(reinterpret_cast<const char*>(text + 1), text[0])
                                  : std::string("Web Session ");
  name += std::to_string(key);
  if (name.size() > 31) name.resize(31);
  return name;
}

// The -1 of a failed hand-over is not 0, so ServeContextualRequest ends the session for it.
SInt16 HandToSession(WebSession& s, SInt16 command) {
  return HandSessionCommand(s, command) ? 0 : SInt16(-1);
}

// A refused session of an address: logged at once, then as a count at most
// once a minute for that address.
void NoteSessionRefusalOf(SInt32 address) {
  // Refusals since the last log line and the tick of that line, where 0 means that none was
  // written yet.
  struct Count {
    SInt32 refused = 0;
    UInt32 lastLineTick = 0;
  };
  static std::map<SInt32, Count> counts;
  Count& count = counts[address];
  ++count.refused;
  const UInt32 now = TickCount();
  const bool first = count.refused == 1 && count.lastLineTick == 0;
  // The first refusal is logged as 1. If three more follow within the interval they are only
  // counted, and the next one after it logs 4. The unsigned difference stays right when the tick
  // count wraps.
  if (!first && now - count.lastLineTick < kWebRefusalLogTicks) return;
  platform::Logf(platform::LogLevel::kWarning,
                 "%d contextual session%s refused for %s: it holds the most sessions one address "
                 "may (web-max-sessions-per-address = %d): page 56",
                 int(count.refused), count.refused == 1 ? "" : "s",
                 DottedText(UInt32(address)).c_str(),
                 int(CurrentWebSessionSettings().maxSessionsPerAddress));
  count.refused = 0;
  // A tick of 0 is stored as 1, because 0 stands for an address without a log line.
  count.lastLineTick = now == 0 ? 1 : now;
}

}  // namespace

// Checks the name and password of the opener's request, takes on the accepted user and then runs
// the web connection method. False means only that the authentication refused; what the connection
// method returns does not count. The caller keeps the parameters.
bool StartSessionWithWebMethods(WebTaskFields& opener, const std::string& url, Handle parameters,
                                SInt16 count) {
  std::string user, password;
  if (opener.context != nullptr) {
    user = opener.context->GetUserName();
    password = opener.context->GetPassword();
  }
  VSecurityToken* token = nullptr;
  // An opener without a request context is checked with an empty name and password.
  if (!CheckWebAuthentication(user, password, parameters, count, &token)) return false;
  RunAsAcceptedUser(token);
  if (token != nullptr) token->Release();
  (void)RunWebConnectionMethod(url, parameters, count);
  return true;
}

// Finds the session through the web fields of the current process. sessionIndex is the process
// slot of the session, so 0 or -2 means none, and a request marked nonContextual has none either.
WebSession* ServedSession() {
  WebTaskFields* web = CurrentWebFields();
  if (web == nullptr || web->nonContextual != 0 || web->sessionIndex <= 0) return nullptr;
  return FindSessionOfProcess(SInt16(web->sessionIndex));
}

SInt32 ServedSessionProcess() {
  const WebSession* s = ServedSession();
  return s != nullptr ? SInt32(s->process) : SInt32(0);
}

bool ServedSessionNumbers(SInt32* key, SInt32* counter) {
  const WebSession* session = ServedSession();
  // In a web process the session is the one it serves. In the session's own process there is no
  // served one, and CurrentSession gives it.
  if (session == nullptr) session = CurrentSession();
  if (session == nullptr) return false;
  *key = session->key;
  *counter = session->pageCounter;
  return true;
}

// Makes the record, then the process that runs it, and returns the process slot or a negative
// error. It takes over the parameters: each failure here disposes them, and after a successful
// start RunSessionProcess does.
SInt32 StartSessionProcess(const std::string& url, Handle parameters, SInt16 count) {
  if (CountLiveSessions() >= CurrentWebSessionSettings().maxSessions) {
    DisposeWebMethodParameters(parameters);
    return kWebNotFound;
  }
  // The record comes before the process, because the process name needs its key and the process
  // body its address.
  WebSession* session = NewSessionRecord(0);
  if (session == nullptr) {
    DisposeWebMethodParameters(parameters);
    return -108;
  }
  const std::string name = SessionName(session->key);
  Str255 pascal;
  pascal[0] = UInt8(name.size());
  std::memcpy(pascal + 1, name.data(), name.size());
  const SInt16 slot = shell::StartProcess(
      [session, url, parameters, count] { RunSessionProcess(session, url, parameters, count); }, 1,
      shell::GetProcessStackSize(kWebProcessStackKind), pascal, 0, kSessionProcessKind);
  if (slot == 0) {
    // No process will run that could end the record, so it is ended here.
    EndSessionRecord(session);
    DisposeWebMethodParameters(parameters);
    return -108;
  }
  session->process = slot;
  ++WebServer().statistics.sessionsOpened;
  return slot;
}

// Runs in the new process: it sets up its own fields, waits until the opener releases it, has the
// opener's user checked and then serves commands until the session ends. The guard cleans up on
// each way out.
void RunSessionProcess(WebSession* session, std::string url, Handle parameters, SInt16 count) {
  // The record ends with the process, also when it is ended by force, and
  // the session's web fields (its pending page, its redirect) with it.
  struct EndWithProcess {
    WebSession* s;
    ~EndWithProcess() {
      EndSessionRecord(s);
      ReleaseWebFields(shell::CurrentProcessRecord());
    }
  } guard{session};
  shell::taskuser* self = shell::CurrentProcessRecord();
  WebTaskFields* own = CurrentWebFields();
  if (self == nullptr || own == nullptr) {
    shell::ClearWaitForStart();
    DisposeWebMethodParameters(parameters);
    return;
  }
  self->kind = kSessionProcessKind;
  self->webProcess = 1;
  // The session's forms are pages for its browser (WebDialogFlags.h).
  SetWebDialogFlags(self, true);
  // -- the session's forms number their pictures --
  // The form pages name each picture object by its unique number
  // ("Q7layout" and the number), which the form reader gives only a process
  // that numbers pictures: without it every picture is number 0, no URL
  // names one, and a browser may show an old copy.
  self->numberPictures = 1;
  // -- end of the pictures' numbers --
  own->nonContextual = 0;
  // The process carries its own key and slot in its web fields, so that what it runs finds its
  // session.
  own->ownSessionKey = session->key;
  own->sessionKey = session->key;
  own->sessionIndex = self->slot;
  session->timeoutTicks = CurrentWebSettings().pageLife;
  session->cookies = CurrentWebSettings().WebCookies != 0;
  shell::ClearWaitForStart();
  // The opener starts the session once it holds it.
  if (!WaitOnSessionFlag(&session->start, 0) || session->ending || WebServer().stopping) {
    DisposeWebMethodParameters(parameters);
    session->started = 0;
    return;
  }
  // The holder at this moment is the request that opened the session; its fields supply the user
  // name and password.
  WebTaskFields* opener = session->holderFields;
  bool accepted = false;
  if (opener != nullptr)
    accepted = CurrentWebSessionHooks().startSession(*opener, url, parameters, count);
  // Released before the result is looked at, so that a refusal and a success free the parameters
  // alike.
  DisposeWebMethodParameters(parameters);
  if (!accepted) {
    // startFailed is set before started is cleared: the opener reads it as soon as that flag lets
    // it go on.
    session->startFailed = true;
    session->started = 0;
    platform::Log(platform::LogLevel::kInfo, "a contextual session was refused at its start");
    return;
  }
  session->started = 0;
  if (const auto serve = CurrentWebSessionHooks().serveCommands) serve(*session);
}

// Takes one request from its URL to its reply. An answer of 0 means that it was dealt with, also
// when that was a status page or a demand for authentication; any other value is an error for the
// caller.
SInt16 ServeContextualRequest(const std::string& received) {
  WebTaskFields* fields = CurrentWebFields();
  if (fields == nullptr || fields->context == nullptr) return kWebNotFound;
  WebTaskFields& web = *fields;
  VWebContext& context = *web.context;
  std::string url = received;
  const bool namesSession = context.GetSessionKey() != -2;
  // The "/" before the suffix belongs to the suffix, not to the path.
  const size_t pathEnd = std::min(url.find('?'), url.size());
  // With a named session "/Q7Home/?x" becomes "/Q7Home?x". The test for more than one character
  // keeps a plain "/" whole.
  if (namesSession && pathEnd > 1 && url[pathEnd - 1] == '/') url.erase(pathEnd - 1, 1);
  const bool newSessionWanted = FindWebUrlKind(url) == 1 && !namesSession;
  bool isGet = context.GetMethod() == kWebMethodGet;
  // The -2 set beforehand is kept, and it opens no session below. Otherwise the index is the one
  // the request names, or 0 when it names none.
  SInt32 index = web.sessionIndex == -2 ? -2 : (namesSession ? context.GetSessionIndex() : 0);
  if (index > 0) {
    WebSession* s = FindSessionOfProcess(SInt16(index));
    if (s == nullptr) {
      // The named session is gone. Index 0 makes the request open a new one, which starts at "/"
      // because the old URL meant the old session.
      index = 0;
    } else if (CurrentWebSessionSettings().bindAddress && s->openerAddress != web.clientAddress) {
      platform::Logf(platform::LogLevel::kWarning,
                     "a request for a session from another address than its opener's is refused");
      (void)SendStatusPage(web, kForbiddenSessionPage);
      return 0;
    }
  }
  bool newSession = false;
  if (index == 0 && isGet && !namesSession && !newSessionWanted) {
    // A file of the web folder (an image, a style sheet, a page without
    // tags) is the same for every browser: it is served as it is and opens
    // no session, so loading a page's files takes none.
    const std::string path = url.substr(0, url.find_first_of("?$"));
    // The path ends at the first "?" or "$", so "/logo.gif?v=2" is looked up as "logo.gif".
    // Folders and pages that are parsed for tags go on to a session.
    const bool parsed =
        (LookUpMimeTypeText(path.data(), SInt32(path.size()), nullptr) & kMimeParsedPage) != 0;
    if (path.size() > 1 && path.back() != '/' && !parsed &&
        WebFileExists(path.substr(path[0] == '/' ? 1 : 0), true)) {
      // Marks the request so that ServedSession finds no session while the file is sent.
      web.nonContextual = 1;
      return DispatchWebGet(web, url);
    }
  }
  if (index == 0) {
    // Both limits are tested before RunWebConnection, so a refused request starts no process. The
    // limit for all sessions comes first, then the one for this address.
    if (CountLiveSessions() >= CurrentWebSessionSettings().maxSessions) {
      platform::Log(platform::LogLevel::kWarning,
                    "the most contextual sessions are open (web-max-sessions): page 56");
      (void)SendStatusPage(web, kNoRoomForSessionPage);
      return 0;
    }
    // One address cannot take the sessions of every other one.
    if (CountLiveSessionsOf(web.clientAddress) >=
        CurrentWebSessionSettings().maxSessionsPerAddress) {
      NoteSessionRefusalOf(web.clientAddress);
      (void)SendStatusPage(web, kNoRoomForSessionPage);
      return 0;
    }
    // The web-connection method's one entry: in contextual mode it starts
    // the session (StartSessionProcess) and answers its process.
    const SInt32 opened = RunWebConnection(url);
    // A 0 means that no process was started and becomes -108, since a 0 returned from here would
    // pass for an answered request.
    if (opened <= 0) return opened < 0 ? SInt16(opened) : SInt16(-108);
    index = opened;
    // Counted for its opener's address from now on.
    if (WebSession* made = FindSessionOfProcess(SInt16(index)))
      made->openerAddress = web.clientAddress;
    newSession = true;
    // Whatever the request was, the one that opens a session is answered as a GET. A body posted
    // to a session that has ended is therefore not handed to the new one.
    isGet = true;
    if (!newSessionWanted && !(HasNoCase(url, "/Q7frame") && CurrentWebSettings().WebCookies != 0))
      url = "/";
  }
  web.sessionIndex = index;
  WebSession* s = index > 0 ? FindSessionOfProcess(SInt16(index)) : nullptr;
  // The waits below yield, and the session may end meanwhile. The watch keeps the record readable,
  // startFailed included.
  WatchSession watch(s);
  web.sessionKey = s != nullptr ? s->key : -2;
  // The URL of a new session cannot carry its page counter yet, so the session's own is taken.
  web.pageCounter = newSession && s != nullptr ? s->pageCounter : context.GetPageCounter();
  if (s != nullptr) {
    if (WaitForSession(web, index) != 1) return -1;
    if (newSession) {
      s->openerAddress = web.clientAddress;
      // Lets RunSessionProcess go on, then waits until it has accepted or refused the user. The
      // session is held throughout, so the process finds this request as its holder.
      s->start = 0;
      (void)WaitOnSessionFlag(&s->started, 0);
      if (s->startFailed) {
        ReleaseSession(web, index);
        ++WebServer().statistics.failedAuthentications;
        // A refused start returns 0 with this mark and sends no page here; the mark is what tells
        // the caller to ask for a name and password.
        web.authenticationRequired = 1;
        return 0;
      }
    }
    (void)WaitOnSessionFlag(&s->busy, 0);
    // The hold covers only the start and the wait for an earlier command. The dispatch functions
    // below take the session again themselves.
    ReleaseSession(web, index);
    if (FilterWebRequest(web, *s)) {
      // The filtered head is the request from here on.
      if (!context.ReparseRequest(LockBufferData(&web.request), GetBufferLength(&web.request))) {
        platform::Log(platform::LogLevel::kWarning,
                      "the request filter answered no request: the request is refused");
        return -1;
      }
      // The filtered request replaces URL and method for an existing session only. A new session
      // keeps the URL chosen above and stays a GET.
      if (!newSession) {
        url = context.GetFullUrl();
        const size_t end = std::min(url.find('?'), url.size());
        if (namesSession && end > 1 && url[end - 1] == '/') url.erase(end - 1, 1);
        isGet = context.GetMethod() == kWebMethodGet;
      }
    }
  }
  SInt16 result = 0;
  if (isGet) {
    result = DispatchContextualGet(web, url, newSession, newSessionWanted);
  } else {
    OSErr readError = noErr;
    result = DispatchContextualPost(web, url, &readError);
  }
  // An error ends the session, not just the request. Actions that merely have nothing to do must
  // therefore return 0.
  if (result != 0 && s != nullptr) EndSession(*s);
  if (result == 0 && !web.authenticationRequired) result = SendContextualReply(web, url, result);
  return result;
}

SInt16 DispatchContextualGet(WebTaskFields& web, const std::string& url, bool newSession,
                             bool newSessionWanted) {
  // The browser is sent to the same URL with the session suffix added. Its next request then names
  // the session and takes the ordinary way through.
  if (newSession && newSessionWanted) return SInt16(SendRedirect(web, url + SessionSuffix(web)));
  const SInt32 index = web.sessionIndex;
  // Only -1 stops here. An index without a session goes on, because DispatchContextualUrl also
  // serves resources that need none.
  if (WaitForSession(web, index) == -1) return -1;
  const SInt16 result = DispatchContextualUrl(web, url);
  ReleaseSession(web, index);
  return result;
}

SInt16 DispatchContextualPost(WebTaskFields& web, const std::string& url, OSErr* readError) {
  const SInt32 index = web.sessionIndex;
  *readError = noErr;
  // This first hold only finds out whether the session is still there before the body is read. It
  // is given back at once, so a slow client does not keep the session while it sends.
  if (WaitForSession(web, index) == -1) return -1;
  ReleaseSession(web, index);
  VWebContext& context = *web.context;
  const SInt32 length = context.GetContentLength();
  HandleBuffer body{};
  if (length > 0) {
    Handle boundary =
        GetMultipartBoundary(LockBufferData(&web.request), GetBufferLength(&web.request));
    context.ReplaceHandle(VWebContext::Slot::kBoundary, boundary);
    // The request buffer holds the head but is also where the body is read into. The head is saved
    // here and put back afterwards, and the multipart boundary has to be taken from it before the
    // body overwrites it.
    const std::string head(reinterpret_cast<const char*>(LockBufferData(&web.request)),
                           size_t(GetBufferLength(&web.request)));
    static const unsigned char kLineEnd[] = "\2\r\n";
    *readError = ReadWebRequest(web, kLineEnd, length);
    if (*readError == noErr) {
      if (InitHandleBuffer(&body, 0, 0) == noErr)
        (void)PutBufferBytes(&body, LockBufferData(&web.request), GetBufferLength(&web.request));
      Handle copy = NewHandle(Size(GetBufferLength(&web.request)));
      if (copy != nullptr)
        std::memcpy(*copy, LockBufferData(&web.request), size_t(GetHandleSize(copy)));
      // The request context gets a copy of its own, separate from the local body that goes to the
      // session.
      context.ReplaceHandle(VWebContext::Slot::kBody, copy);
    }
    web.request.length = web.request.position = 0;
    (void)PutBufferBytes(&web.request, head.data(), SInt32(head.size()));
  }
  if (*readError != noErr) {
    DisposeHandleBuffer(&body);
    return SInt16(*readError);
  }
  SInt16 result = 0;
  if (WaitForSession(web, index) == -1) {
    result = -1;
  } else {
    // The session is looked up again, because it may have ended while the body was read. In that
    // case the post is dropped and the result stays 0.
    if (WebSession* s = FindSessionOfProcess(SInt16(index)))
      HandleSessionPost(web, *s, url, body.data != nullptr ? &body : nullptr);
    ReleaseSession(web, index);
  }
  // HandleSessionPost made its own copy, so the local body can go although the command may not
  // have been served yet.
  DisposeHandleBuffer(&body);
  return result;
}

// Finds the keyword in the first part of the path and carries out its action, with the session
// held by the caller. A result of 0 leaves the reply to SendContextualReply, unless replySent says
// that it already went out.
SInt16 DispatchContextualUrl(WebTaskFields& web, const std::string& url) {
  const SInt32 index = web.sessionIndex;
  WebSession* s = index > 0 ? FindSessionOfProcess(SInt16(index)) : nullptr;
  WatchSession watch(s);
  // By default the shown form is sent again; only "Q7Refresh" takes this back.
  if (s != nullptr) s->resendPage = true;
  if (url == "/") {
    WebTaskFields* sf = s != nullptr ? SessionFields(*s) : nullptr;
    if (sf == nullptr) return 0;
    // Something is there to be shown already, and SendContextualReply will send it.
    if (sf->pendingPage != nullptr || sf->pendingText != nullptr || s->currentForm != nullptr)
      return 0;
    // A session without a chosen menu bar uses bar 1. If that bar does not exist and there is no
    // current page either, the session has nothing to show and ends.
    const SInt16 bar = s->currentMenuBar != 0 ? s->currentMenuBar : 1;
    if ((bar >= 1 && bar <= CountContextualMenuBars()) || !s->currentPage.empty()) {
      if (sf->redirect != nullptr) DisposeHandle(sf->redirect);
      sf->redirect = HandleOfText("/Q7Home" + SessionSuffix(web));
    } else {
      (void)SendStatusPage(web, kNoMenuBarPage);
      EndSession(*s);
    }
    return 0;
  }
  SInt32 position = 0;
  const size_t start = url.size() > 1 && url[0] == '/' ? 1 : 0;
  const size_t end = std::min(url.find('/', start), url.size());
  // For "/Q7Method/Foo/x" the segment is "Q7Method" and position 9, at the slash before "Foo".
  const std::string segment = url.substr(start, end - start);
  position = SInt32(end);
  static const char* const kKeywords[] = {
      "Q7Home",    "Q7DisplaySel", "Q7Method",  "Q7Methnc",  "Q7ACTION", "Q7Bin",
      "Q7file",    "Q7frame",      "Q7map",     "Q7menu",    "Q7img",    "Q7layout",
      "Q7disprec", "Q7Tab",        "Q7Refresh", "Q7Process", "Q7resync"};
  const char* keyword = nullptr;
  // The keyword need only be contained in the segment, in any case, so "/q7home?x=1" finds
  // "Q7Home". The first match in the order of the table wins.
  for (const char* k : kKeywords)
    if (HasNoCase(segment, k)) {
      keyword = k;
      break;
    }
  // A URL without a keyword does nothing to the session, and the reply shows its present state.
  if (keyword == nullptr) return 0;
  const std::string k = keyword;
  // Resources that need no session.
  if (k == "Q7Bin") {
    const SInt16 result = SendStaticFile(web, url.substr(size_t(position)));
    if (result == 0) web.replySent = 1;
    return result;
  }
  // Pictures of the session's pages (and those that need no session).
  if (k == "Q7img") {
    // Without a session a picture is sent only for index -2.
    if (s == nullptr && index != -2) return 0;
    size_t at = size_t(position);
    const OSErr err = SendSessionPicture(web, url, &at);
    if (err == noErr) web.replySent = 1;
    return SInt16(err);
  }
  // The remaining actions need a session. Only a resync reports its absence as an error; for the
  // others the reply step decides.
  if (s == nullptr) return k == "Q7resync" ? SInt16(-1) : SInt16(0);
  WebTaskFields* sf = SessionFields(*s);
  if (sf == nullptr) return -1;
  if (k == "Q7Home") {
    if (!s->currentPage.empty() && SendPageByName(web, s->currentPage, 0) == noErr) return 0;
    return SInt16(SendContextualHomePage(web, *s, s->currentMenuBar != 0 ? s->currentMenuBar : 1));
  }
  if (k == "Q7DisplaySel") {
    // Here and below, a request whose page counter is refused returns 0: its action is skipped,
    // but the session lives on and shows its present state.
    if (!CheckPageCounter(web, false)) return 0;
    SInt32 at = position;
    const size_t from = size_t(at) + (size_t(at) < url.size() && url[size_t(at)] == '/' ? 1 : 0);
    // Pages count from 1 in the URL and from 0 in the record: "/Q7DisplaySel/3" stores 2. A
    // missing number, a negative one or a text that is no number gives 0.
    const SInt32 page = std::atoi(url.substr(from).c_str());
    // Records per page belong to the selection pages; the page number is kept.
    s->selectionStart = page > 0 ? page - 1 : 0;
    return 0;
  }
  if (k == "Q7Method" || k == "Q7Methnc") {
    if (!CheckPageCounter(web, true)) return 0;
    return RunSessionMethod(*s, url, &position, web.context->GetFormData());
  }
  if (k == "Q7ACTION") {
    // The URL becomes a redirect to itself. SendContextualReply sends it and then ends the
    // session, because the URL is not "/".
    if (sf->redirect != nullptr) DisposeHandle(sf->redirect);
    sf->redirect = HandleOfText(url);
    return 0;
  }
  if (k == "Q7file") {
    if (!CheckPageCounter(web, true)) return 0;
    OpenSessionFile(*s, url, &position);
    return 0;
  }
  if (k == "Q7frame") return SInt16(SendPageByName(web, url, position));
  if (k == "Q7menu") {
    if (!CheckPageCounter(web, false)) return 0;
    SelectSessionMenu(*s, url, &position);
    return 0;
  }
  if (k == "Q7disprec") {
    if (!CheckPageCounter(web, false)) return 0;
    DisplaySessionRecord(*s, url, &position);
    return 0;
  }
  if (k == "Q7Tab") {
    if (!CheckPageCounter(web, false)) return 0;
    if (s->url != nullptr) DisposeHandle(s->url);
    // The text starts with the slash after the keyword: "/Q7Tab/2" stores "/2".
    s->url = HandleOfText(url.substr(size_t(position)));
    return HandToSession(*s, kSessionSelectTab);
  }
  if (k == "Q7Refresh") {
    // If this is still false when the reply is made and a form is shown, the browser gets a 204
    // instead of the whole form again.
    s->resendPage = false;
    if (s->url != nullptr) DisposeHandle(s->url);
    s->url = HandleOfText("Q7Refresh");
    return HandToSession(*s, kSessionRefresh);
  }
  if (k == "Q7Process") return CloseSessionProcess(web, *s);
  if (k == "Q7resync") {
    // The request takes over the session's page counter in place of the one its URL carried.
    web.pageCounter = s->pageCounter;
    return HandToSession(*s, kSessionResync);
  }
  // A click in a plug-in area of the shown form; the form page goes out
  // again with what the click changed. "Q7layout" itself does nothing: its
  // pictures come through "Q7img".
  if (k == "Q7map") {
    size_t at = size_t(position);
    (void)ClickSessionArea(web, url, &at);
  }
  return 0;
}

// Tries the sources of a reply in a fixed order: redirect, pending text or page, shown form, then
// current page or menu page. Each step runs only while there is no error and nothing was sent, and
// takes and releases the session for itself.
SInt16 SendContextualReply(WebTaskFields& web, const std::string& url, SInt16 sessionResult) {
  if (web.replySent) return 0;
  const SInt32 index = web.sessionIndex;
  WebSession* s = index > 0 ? FindSessionOfProcess(SInt16(index)) : nullptr;
  // Without a session a result of 0 and -2 pass through, and any other becomes -3.
  if (s == nullptr) return sessionResult == 0 ? 0 : sessionResult == -2 ? -2 : -3;
  WatchSession watch(s);
  // A post is handed over without waiting; what it produced is shown.
  (void)WaitOnSessionFlag(&s->busy, 0);
  WebTaskFields* sf = s->live ? SessionFields(*s) : nullptr;
  if (sf == nullptr) return -1;
  OSErr err = noErr;
  if (sf->redirect != nullptr) {
    if (WaitForSession(web, index) != 1) {
      (void)SendStatusPage(web, kSessionLostPage);
      return 0;
    }
    const std::string location(*sf->redirect, size_t(GetHandleSize(sf->redirect)));
    // The location was copied out first, so the field can be emptied before the send and the same
    // redirect is not sent twice.
    DisposeHandle(sf->redirect);
    sf->redirect = nullptr;
    err = SendRedirect(web, location);
    // The browser leaves the session for the action URL.
    if (url != "/") EndSession(*s);
    ReleaseSession(web, index);
  }
  if (err == noErr && !web.replySent &&
      (sf->pendingPage != nullptr || sf->pendingText != nullptr)) {
    if (WaitForSession(web, index) != 1) return -1;
    // -1 marks oldestAccepted as unset. Sending a page sets it to the present page counter, and
    // the form step below clears it again.
    if (s->oldestAccepted == -1) s->oldestAccepted = s->pageCounter;
    // Noted here but acted on after the send, so that the last page still goes out before the
    // session ends.
    const bool close = s->closeAfterSending;
    if (sf->pendingText != nullptr) {
      err = SendWebText(web, sf->pendingText, sf->pendingTextType);
      DisposeHandle(sf->pendingText);
      sf->pendingText = nullptr;
      sf->pendingTextType.clear();
      // The data's placeholder page goes with them: the session's wait
      // ends once what it left was sent.
      if (sf->pendingPage != nullptr) DisposeHandle(sf->pendingPage);
      sf->pendingPage = nullptr;
    } else {
      // The page name is copied and the field emptied before the page is sent, so that the session
      // can leave its next page there.
      const std::string page(*sf->pendingPage, size_t(GetHandleSize(sf->pendingPage)));
      DisposeHandle(sf->pendingPage);
      sf->pendingPage = nullptr;
      err = SendPageByName(web, page, 0);
      // A page whose file or folder is not found is reported back to the session through ok.
      if (err == -43 || err == -120) s->ok = 0;
    }
    if (close) EndSession(*s);
    ReleaseSession(web, index);
  }
  if (err == noErr && !web.replySent && s->live && s->currentForm != nullptr) {
    if (WaitForSession(web, index) != 1) return -1;
    if (s->resendPage) {
      s->oldestAccepted = -1;
      const auto ask = CurrentWebSessionHooks().askForFormPage;
      // Without an installed hook a form cannot be drawn, and the answer is kWebNotFound.
      err = ask != nullptr ? OSErr(ask(web, *s, s->formListMode)) : OSErr(kWebNotFound);
    } else {
      // 204 has no body and leaves the page in the browser as it is.
      web.context->ReplyHead().SetStatus(kNoContent);
      web.context->ReplyHead().SetContentLength(0);
      err = SendHeadOnly(web);
    }
    ReleaseSession(web, index);
  }
  if (err == noErr && !web.replySent && s->live) {
    if (WaitForSession(web, index) != 1) return -1;
    if (s->oldestAccepted == -1) s->oldestAccepted = s->pageCounter;
    bool sent = false;
    if (!s->currentPage.empty()) sent = SendPageByName(web, s->currentPage, 0) == noErr;
    // An error of the current page is dropped here: the menu page is sent in its place, and only
    // its result is returned.
    if (!sent)
      err = SendContextualHomePage(web, *s, s->currentMenuBar != 0 ? s->currentMenuBar : 1);
    ReleaseSession(web, index);
  }
  return SInt16(err);
}

// Collects what the menu page needs to know of the session, has the page made and sends it. A bar
// number outside 1 to the number of bars gets the status page, ends the session and still returns
// noErr, since a reply was sent.
OSErr SendContextualHomePage(WebTaskFields& web, WebSession& session, SInt16 n) {
  if (n < 1 || n > CountContextualMenuBars()) {
    (void)SendStatusPage(web, kNoMenuBarPage);
    EndSession(session);
    session.command = kSessionNoCommand;
    return noErr;
  }
  ContextualMenuBar bar;
  (void)ReadContextualMenuBar(n, &bar);
  ContextualPageState state;
  std::string host;
  if (web.context->HasHeaderField("Host", &host)) state.host = host;
  state.secure = web.context->IsSecure(web);
  state.plainPage = session.plainPages;
  state.cookies = session.cookies;
  state.suffixText = SessionSuffixText(web);
  state.sessionKey = web.sessionKey;
  state.openWindow = session.openWindow;
  state.windowProcess = session.windowProcess;
  state.refreshTicks = session.refreshTicks;
  state.menuPicture = HasMenuBarPicture(n);
  const SInt16 process = session.process;
  // Decides item by item whether the user may choose it: the item's group must admit the user, and
  // a method it names must be one FindSessionMethod accepts. An item without a method needs only
  // the group. The reference to the session is used only while the page is made.
  state.itemAllowed = [&session, process](const ContextualMenuItem& item) {
    if (!ProcessUserBelongsToGroup(item.accessGroup, process)) return false;
    return item.method.empty() || FindSessionMethod(session, item.method, false) != 0;
  };
  if (!state.host.empty() && !IsUsableHostField(state.host))
    platform::Log(platform::LogLevel::kWarning,
                  "a Host field that is no host name is left out of the page's base URL");
  const std::string page = MakeContextualHomePage(n, bar, state);
  // Making the page may change the state, so openWindow goes back into the session. Cookies are
  // only ever switched off here, never on again.
  session.openWindow = state.openWindow;
  // Without a usable Host every later URL carries the suffix.
  if (!state.cookies) session.cookies = false;
  return SendGeneratedPage(web, page);
}

// Asks the session's process to close and waits for its answer. If it left a page, a text or a
// form, the request returns 0 unanswered and SendContextualReply shows that; otherwise the browser
// gets the page that closes its window.
SInt16 CloseSessionProcess(WebTaskFields& web, WebSession& session) {
  WatchSession watch(&session);
  session.closing = true;
  session.ending = true;
  session.command = kSessionNoCommand;
  // busy is set before asleep is cleared, so the process wakes to a pending request. The wait
  // below ends when busy becomes 0.
  session.busy = 1;
  session.asleep = 0;
  (void)WaitOnSessionFlag(&session.busy, 0);
  WebTaskFields* sf = session.live ? SessionFields(session) : nullptr;
  if (sf != nullptr &&
      (sf->pendingPage != nullptr || sf->pendingText != nullptr || session.currentForm != nullptr))
    return 0;
  const OSErr err = SendGeneratedPage(web, MakeWindowClosePage());
  // An earlier error is kept; this one is recorded only when there was none.
  web.lastWebError = web.lastWebError != 0 ? web.lastWebError : err;
  web.replySent = 1;
  return 0;
}

bool SessionVariableValue(ConstStr255Param name, UInt8 scope, LangValue* out) {
  const WebSession* s = ServedSession();
  shell::taskuser* owner = s != nullptr ? shell::GetContextAt(s->process) : nullptr;
  if (owner == nullptr) return false;
  // While this object lives, variable names are looked up in the session's process. The value is
  // therefore copied to the caller before the function ends and the loan with it.
  const LentProcessVariables lent(owner);
  LangValue shared;
  GetVariableByName(scope, name, &shared, 0);
  CopyValue(&shared, out);
  return out->type != kUndefinedType;
}

// Sets the hooks through which other code asks about the session. They find it anew at each call
// with ServedSession, so they hold no pointer to a session that may have ended. It should run
// before the first contextual request is served.
void InstallWebSessions() {
  RegisterWebSessionSettingKeys();
  PageRendering().currentSession = [](PageSession* out) {
    WebTaskFields* web = CurrentWebFields();
    const WebSession* s = ServedSession();
    if (web == nullptr || s == nullptr) return false;
    out->contextual = true;
    out->plainPage = s->plainPages;
    out->cookies = s->cookies;
    out->sessionKey = web->sessionKey;
    out->pageCounter = web->pageCounter;
    // A session's folder is the web root until a page of another folder is
    // shown in it.
    out->webFolder = CurrentWebRoot();
    if (shell::taskuser* owner = shell::GetContextAt(s->process)) {
      const WebFolder own{owner->webFolderVolume, owner->webFolderDirectory};
      if (own.IsSet()) out->webFolder = own;
    }
    return true;
  };
  // Template tags of a session's page read the session's variables.
  TemplateTags().contextual = [] { return ServedSession() != nullptr; };
  // The loan of the session's variables is returned as an untyped pointer, null without a session.
  // Each enterSession needs a leaveSession with that pointer, which deletes the loan and so gives
  // the variables back.
  TemplateTags().enterSession = []() -> void* {
    const WebSession* s = ServedSession();
    shell::taskuser* owner = s != nullptr ? shell::GetContextAt(s->process) : nullptr;
    return owner != nullptr ? new LentProcessVariables(owner) : nullptr;
  };
  TemplateTags().leaveSession = [](void* lent) { delete static_cast<LentProcessVariables*>(lent); };
  // Stores the folder in the session's process, not in the web process that sends the page, so it
  // still holds for the next request, whichever process serves it.
  PageRendering().setSessionPageFolder = [](const WebFolder& folder) {
    const WebSession* s = ServedSession();
    shell::taskuser* owner = s != nullptr ? shell::GetContextAt(s->process) : nullptr;
    if (owner == nullptr) return;
    owner->webFolderVolume = folder.volume;
    owner->webFolderDirectory = folder.directory;
  };
  // The files of a session's requests are looked up from that page folder
  // (the session process's web folder), which only a page shown in the
  // session moves: SET WEB FOLDER in the session's methods does nothing.
  WebFileHooks& files = WebFolders().hooks;
  // Answers false when the session has no folder of its own and leaves the caller's folder
  // untouched.
  files.sessionStartFolder = [](WebFolder* folder) {
    const WebSession* s = ServedSession();
    const shell::taskuser* owner = s != nullptr ? shell::GetContextAt(s->process) : nullptr;
    if (owner == nullptr) return false;
    const WebFolder own{owner->webFolderVolume, owner->webFolderDirectory};
    if (!own.IsSet()) return false;
    *folder = own;
    return true;
  };
  // True on both sides: in the session's own process and in a web process that serves a session.
  files.inContextualSession = [] {
    return CurrentSession() != nullptr || ServedSession() != nullptr;
  };
}

}  // namespace server
