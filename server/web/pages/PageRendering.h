// Rendering an HTML page for a reply: the page is read through the page
// cache (or handed over as text), converted to the program's character set,
// its template tags expanded, and, inside a contextual session, the URLs of
// its links, images, frames and forms rewritten so that the browser stays in
// the session:
//   page links   "/Q7file/" (or "/Q7frame/" inside a FRAME tag) and the path
//                from the session's folder, then the session suffix when
//                cookies are off;
//   other files  "/Q7Bin/" and the path, never a suffix;
//   method links ("/Q7METHOD", "/Q7resync", "/Q7ACTION") unchanged, always
//                with the suffix;
//   CGI links    ("/Q7CGI", "cgi-bin/") unchanged, never with the suffix:
//                CGI URLs are never contextual;
//   absolute URLs (any "//"), "mailto:", "javascript:" and the other
//                schemes, and picture URLs of the session: unchanged.
// The session suffix is "/%23%23" key "." page counter; an anchor ("#...")
// follows it.
//
// An included file contributes the text between its BODY tags outside a
// contextual session, and comes whole inside one.
#pragma once

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"
#include "server/web/pages/WebFileLookup.h"

namespace server {

// What the renderer needs of the request's session.
struct PageSession {
  bool contextual = false;  // served inside a contextual session
  bool plainPage = false;   // the session's plain-page flag: pages go out whole
  bool cookies = true;      // WebCookies: off puts the suffix on page links
  SInt32 sessionKey = 0;    // the suffix's two numbers
  SInt32 pageCounter = 0;
  WebFolder webFolder;  // the session process's web folder (links are made absolute from it)
};

// What page rendering needs of the web sessions above it.
// server/web/protocol/WebSessionDispatch.cpp installs both (InstallWebSessions). Empty: a
// non-contextual request with cookies as the settings say, and no session page folder is set.
struct PageRenderingHooks {
  // The running request's session; false (or empty): a non-contextual
  // request with cookies as the settings say.
  bool (*currentSession)(PageSession* out) = nullptr;
  // A top-level page's folder becomes the session's page folder.
  void (*setSessionPageFolder)(const WebFolder& folder) = nullptr;
};
PageRenderingHooks& PageRendering();
void ResetPageRendering();

// "/%23%23" key "." counter.
void SessionSuffix(SInt32 key, SInt32 counter, Str255 out);

// Renders a page into the buffer: from `text` when given (not disposed, the
// path unused), else from the file `path` names below the web root. Answers
// 0, the lookup's or the file's error (nothing written), or -108 when the
// file's bytes cannot be held.
[[nodiscard]] OSErr RewritePageUrls(HandleBuffer* out, Handle path, bool topLevel, Handle text);

// The HTML reader: skips blanks, then one character upper-cased, and when
// that is a letter or digit the letters and digits that follow (at most 255).
// An empty token means the end of the text.
void NextHtmlToken(Handle text, Str255 token, SInt32* position);

// Installs the renderer as the raw-HTML renderer of the text conversions.
void InstallPageRenderer();

}  // namespace server
