// A plug-in's filters over the requests and replies of contextual sessions.
//
// The plug-in installs three C procedures and a flag at any time; app/ hands
// the ones in force to `webFilters` at every call. Their calling convention:
//
//   char* filter(const char* bytes, SInt32 length, SInt32* newLength);
//   void release(char* bytes);
//
// A filter answers null to leave the bytes as they are, or a buffer of its
// own holding *newLength bytes, which replaces them; once we are done with
// such a buffer it goes back through `release` (not called when null). A
// length below 0 or beyond the body limit is not believed: the buffer is
// ignored (still released) and the fact logged.
//
// Only requests served for a session are filtered, and each call runs as
// the session: with its variables and security token, the process kind -3
// and no user interface.
#pragma once

#include "platform/MacTypes.h"

namespace server {

struct WebTaskFields;
struct WebSession;

// The web filters in force: a plug-in's request and reply filters, as app/WebServerServices.cpp
// builds them from what plugins/host keeps. Empty: no filter, the bytes go as they are.
struct WebFilterHooks {
  using Filter = char* (*)(const char* bytes, SInt32 length, SInt32* newLength);
  using Release = void (*)(char* bytes);
  Filter requestFilter = nullptr;
  Filter replyFilter = nullptr;
  Release release = nullptr;
  // The filters get the bytes as the program holds them: the reply before
  // its conversion to the browser's character set (converted afterwards).
  bool raw = false;
};

// The filters in force now, read at each request. app/WebServerServices.cpp installs it. Empty:
// none.
struct WebFilterSeams {
  // The filters in force now; null: none.
  WebFilterHooks (*current)() = nullptr;
};
WebFilterSeams& CurrentWebFilterSeams();

// The process kind a filter runs under.
inline constexpr SInt32 kWebFilterProcessKind = -3;

// Before a session's request is dispatched: the request buffer through the
// request filter. Answers whether its contents were replaced.
bool FilterWebRequest(WebTaskFields& web, WebSession& session);

// The session whose request `web` serves, when the reply filter is to see
// its reply; null for a request of no session or with no reply filter.
WebSession* ReplyFilterSession(const WebTaskFields& web);

// The reply bytes of a session's request through the reply filter and out:
// converted before (or, raw, after) the filter; the filter's buffer, when
// it gave one, is sent instead and then released.
[[nodiscard]] OSErr SendFilteredWebReply(WebTaskFields& web, WebSession& session, const void* bytes,
                                         SInt32 length);

}  // namespace server
