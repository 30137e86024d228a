// Contextual sessions: the session records, their keys, and the hand-over
// between the web processes that own the connections and the session
// processes that own a browser's state.
//
// A session is a process of its own (kind -11) that keeps a browser's
// selection, variables and pages between requests. Its record lives here,
// in a pool of the web server, not in the session process: web processes
// wait on the record's flags, and a record whose session ended stays valid
// (marked ended) until no web process waits on it any more, so a waiter
// never reads freed memory. The pool is the one owner of every record.
//
// One set of fields carries the work handed to a session (`command`, the
// method and its parameters, the posted body), with one set of command
// codes: the session's command loop serves 1, 8, 9, 10 and 11; the form
// codes (3, 6, 14 to 17) belong to the form loops of a shown form
// (server/web/forms/ui/WebFormLoops.h), and a session that shows none
// acknowledges and logs them.
//
// Keys come from the operating system's random source: positive, never 0 or
// -2, unique among live sessions. A session answers only requests from the
// address that opened it unless `web-session-bind-address = no`, and at most
// `web-max-sessions` (100) sessions live at once.
#pragma once

#include <memory>
#include <string>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace server {

struct WebTaskFields;

// The commands a web process hands to a session.
enum : SInt16 {
  kSessionNoCommand = 0,
  kSessionRunMenuMethod = 1,  // the method of a menu item, without parameters
  kSessionFormAnswer = 3,     // a posted answer of the shown form
  kSessionPickRecord = 6,     // a record of a list (its number in `number`)
  kSessionResync = 7,
  kSessionRunMethodWithParameters = 8,  // the method with `parameters`
  kSessionOpenPage = 9,                 // `url` becomes the page to send
  kSessionRunPostedMethod = 10,         // the posted body applied to variables, then the method
  kSessionRunMethod = 11,               // the method without parameters
  kSessionSelectTab = 14,
  kSessionRefresh = 15,
  kSessionRenderFormPage = 16,
  kSessionRenderSelectionPage = 17,
};

// The kind of a session process.
inline constexpr SInt32 kSessionProcessKind = -11;
// The longest a web process waits for a session another one holds, ticks.
inline constexpr SInt32 kSessionHoldWaitTicks = 18000;
// The name of a session process: this item of 'STR#' 401, then the key.
inline constexpr SInt16 kSessionNameItem = 2;
// Session limit by default (`web-max-sessions`).
inline constexpr SInt32 kDefaultMaxSessions = 100;
// Sessions one address may hold by default (`web-max-sessions-per-address`).
inline constexpr SInt32 kDefaultMaxSessionsPerAddress = 16;

struct WebSession {
  // Identity: the session process (0 once ended) and its key.
  SInt16 process = 0;
  SInt32 key = 0;
  bool live = false;
  // Web processes waiting on this record's flags; it is reused only at 0.
  SInt32 waiters = 0;
  // The address of the browser that opened the session (IPv4, host order).
  SInt32 openerAddress = 0;

  // The web process holding the session for one request, and its fields
  // (the request the session's code reads); 0 and null when free.
  SInt16 holder = 0;
  WebTaskFields* holderFields = nullptr;

  // Flags the processes wait on: a process waiting on one runs again when
  // it is 0.
  SInt16 busy = 0;           // the session works on a handed request
  SInt16 start = 0;          // the opener has not raised the start yet (1)
  SInt16 asleep = 0;         // the session sleeps until a request clears it
  SInt16 started = 0;        // 1 until the session has authenticated (or failed)
  bool startFailed = false;  // authentication refused at the start
  bool ending = false;       // the session must end (aborted, closed, timed out)
  bool closing = false;      // the web server closes it

  // The work handed over.
  SInt16 command = kSessionNoCommand;
  SInt16 method = 0;            // project method number
  SInt32 number = 0;            // record number, tab, ...
  Handle parameters = nullptr;  // parameterCount + 1 language values, $0 first
  SInt16 parameterCount = 0;
  Handle url = nullptr;                // URL text (command 9) or request text (14, 15)
  HandleBuffer* pageBuffer = nullptr;  // the posted body (3, 8, 10) or the reply (16, 17)
  // A posted body the session owns (a post is handed over without waiting
  // for the session, so the web process's buffer cannot be lent).
  HandleBuffer postedBody{};
  bool formPosted = false;
  bool waitingForBrowser = false;

  // Pages.
  SInt32 pageCounter = 0;
  SInt32 oldestAccepted = -1;
  bool resendPage = false;
  bool closeAfterSending = false;
  std::string currentPage;      // the page shown as the session's home ("" none)
  SInt16 currentMenuBar = 0;    // the generated home page's bar (1 when 0)
  void* currentForm = nullptr;  // the form shown (form pages)
  bool formListMode = false;
  SInt32 selectionStart = 0;  // first record of the displayed selection
  bool plainPages = false;
  bool cookies = true;
  bool openWindow = false;
  SInt16 windowProcess = 0;
  SInt32 refreshTicks = 0;  // the shown form's refresh period, 0 none
  SInt32 timeoutTicks = 0;  // each wait's limit; 0x7FFFFFFE none
  SInt16 ok = 1;            // the OK value of the session
};

// Session settings of the settings file (read with the web settings).
struct WebSessionSettings {
  bool bindAddress = true;                   // web-session-bind-address
  SInt32 maxSessions = kDefaultMaxSessions;  // web-max-sessions
  // web-max-sessions-per-address
  SInt32 maxSessionsPerAddress = kDefaultMaxSessionsPerAddress;
};
WebSessionSettings& CurrentWebSessionSettings();
void RegisterWebSessionSettingKeys();
// Reads both keys (registering them), logging refused values.
void ReadWebSessionSettings();

// A random 32-bit number from the operating system's random source; 0 when
// it fails (no key can be trusted then).
SInt32 SystemRandomKey();
// The session's start as the web methods make it: the opener's Basic
// credentials checked, the token the session's, the web-connection method
// run with the six parameters (WebSessionDispatch.cpp).
bool StartSessionWithWebMethods(WebTaskFields& opener, const std::string& url, Handle parameters,
                                SInt16 count);

// The key source and what the session process runs. server/web/forms/WebFormWaits.cpp installs
// serveCommands and askForFormPage; drawKey and startSession default to the two functions above,
// which tests replace and put back (they are called without a check for empty). Empty
// serveCommands: a session that ends after its start; empty askForFormPage: -43.
struct WebSessionHooks {
  // A random 32-bit number.
  SInt32 (*drawKey)() = &SystemRandomKey;
  // In the new session process: checks the opener's credentials, makes the
  // accepted user's token the session's and runs the web-connection method
  // with the URL and the six parameters (owned by the caller). False:
  // authentication refused.
  bool (*startSession)(WebTaskFields& opener, const std::string& url, Handle parameters,
                       SInt16 count) = &StartSessionWithWebMethods;
  // The session's command loop (returns when the session ends); null: the
  // session ends after its start.
  void (*serveCommands)(WebSession& session) = nullptr;
  // A web process asks the session for its form page (selection page when
  // `selection`) and sends it; null: -43.
  SInt16 (*askForFormPage)(WebTaskFields& web, WebSession& session, bool selection) = nullptr;
};
WebSessionHooks& CurrentWebSessionHooks();

// A fresh record for process `process` with a new key, or null when the
// pool cannot grow.
WebSession* NewSessionRecord(SInt16 process);
// The live record of a key, of a process number; null when none.
WebSession* FindSessionByKey(SInt32 key);
WebSession* FindSessionOfProcess(SInt16 process);
// The running process's own session; null outside a session process.
WebSession* CurrentSession();
// The record ends with its process: flags down, waiters released, the
// handed-over work disposed. Its process calls it as it ends.
void EndSessionRecord(WebSession* session);
// Live sessions now.
SInt32 CountLiveSessions();
// Live sessions opened from one address (IPv4, host order).
SInt32 CountLiveSessionsOf(SInt32 address);
// Asks every live session to end (the server stops); answers how many were
// still live.
SInt32 EndAllWebSessions();
// Every record forgotten (tests, the web server's reset).
void ResetWebSessionsForTests();

// The live process whose session key is `key`; -2 stays -2; 0 none.
SInt32 FindSessionProcess(SInt32 key);
// A key drawn anew while it is 0, -2, negative or in use.
SInt32 DrawSessionKey();

// The running web process takes the session for one request: 0 for index
// -2 or 0; 1 when it holds it (waiting, yielding, up to 18,000 ticks while
// another holds it); -1 when the wait timed out or the session ended.
SInt16 WaitForSession(WebTaskFields& web, SInt32 index);
// Gives the session back when the running process holds it.
void ReleaseSession(WebTaskFields& web, SInt32 index);
// Every session held with these fields is given back (their process ends).
void ReleaseSessionsHeldBy(const WebTaskFields* web);

// Hands a command to the session: waits while it is busy, sets the command
// (the caller set its arguments in `prepare`), wakes it and waits until it
// has done the work. False when the session ended meanwhile.
bool HandSessionCommand(WebSession& session, SInt16 command);
// Sets a command without waiting for it (a posted form), waking a sleeping
// session; the session counts as busy until it sleeps again, so a reply
// that waits for it shows what the command produced.
void PostSessionCommandNoWait(WebSession& session, SInt16 command);

// The running process waits until *flag is 0 or `ticks` pass (0: no limit);
// false when the limit passed with the flag still set.
bool WaitOnSessionFlag(SInt16* flag, SInt32 ticks);

// "key.counter" of the web process's session.
std::string SessionSuffixText(const WebTaskFields& web);
// "/%23%23key.counter".
std::string SessionSuffix(const WebTaskFields& web);

// The page counter check of a session request: passes (true) when the URL's
// counter is the session's (both advance) or, with `resyncAllowed`, not
// below the oldest accepted one (both become the session's plus one);
// otherwise status page 44 goes out and the answer is false. Index -2
// passes.
bool CheckPageCounter(WebTaskFields& web, bool resyncAllowed);

}  // namespace server
