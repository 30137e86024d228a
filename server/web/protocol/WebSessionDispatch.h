// Contextual requests: the web process's side of a session. A request that
// names no session opens one (a session process of kind -11, started by its
// opener once the opener holds it); a request that names one waits for the
// session, hands it the work its URL asks for and sends what the session
// produced: a redirect, a page a method asked for, the form page, the
// current page or the generated home page of its menu bar.
//
// The session process authenticates once with the opener's credentials,
// runs the web-connection method, and then serves the commands handed to it
// until it is closed, aborted or its wait times out.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace server {

struct WebSession;
struct WebTaskFields;

// Status pages of the sessions.
inline constexpr SInt16 kStaleSessionPage = 44;
inline constexpr SInt16 kNoMenuBarPage = 49;
inline constexpr SInt16 kSessionLostPage = 51;
inline constexpr SInt16 kForbiddenSessionPage = 54;
inline constexpr SInt16 kNoRoomForSessionPage = 56;

// The dispatch's contextual seam: serves the running web process's request
// contextually (see the file's comment). Answers the dispatch result.
SInt16 ServeContextualRequest(const std::string& url);

// Starts the session process for a request that opens a session; takes the
// six web parameters (disposed on failure). Answers the process number, or
// -108 when no process could be made, -43 when sessions are full.
SInt32 StartSessionProcess(const std::string& url, Handle parameters, SInt16 count);

// The body of a session process (what StartSessionProcess runs).
void RunSessionProcess(WebSession* session, std::string url, Handle parameters, SInt16 count);

// A session's GET: a new session asked for by the URL is redirected to the
// URL with its suffix; otherwise the session is held while the URL's
// keyword is carried out.
SInt16 DispatchContextualGet(WebTaskFields& web, const std::string& url, bool newSession,
                             bool newSessionWanted);
// A session's POST: the body read outside the session, then handed to it.
SInt16 DispatchContextualPost(WebTaskFields& web, const std::string& url, OSErr* readError);
// The keyword of a session URL carried out (the caller holds the session).
SInt16 DispatchContextualUrl(WebTaskFields& web, const std::string& url);
// Sends what the session has to show (nothing when a reply went out).
SInt16 SendContextualReply(WebTaskFields& web, const std::string& url, SInt16 sessionResult);

// The generated home page of menu bar n (page 49 and the session ended for
// a bar that does not exist).
OSErr SendContextualHomePage(WebTaskFields& web, WebSession& session, SInt16 n);
// "Q7Process": the session is closed; unless it still has something to
// show, the browser window is closed by the page sent.
SInt16 CloseSessionProcess(WebTaskFields& web, WebSession& session);

// The running process serves a session request (it is a web process holding
// a session): its session, else null.
WebSession* ServedSession();
// The process of that session (0 outside one): the web methods' checks run
// with its token.
SInt32 ServedSessionProcess();

// The suffix numbers of the session the running process serves (a web
// process) or is (a session process): its key and page counter. False
// outside a session (a plug-in's question, selector 176).
bool ServedSessionNumbers(SInt32* key, SInt32* counter);

// Installs the session lookup of the request parser and the web methods'
// session start.
void InstallWebSessions();

}  // namespace server
