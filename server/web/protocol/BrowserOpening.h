// Opening a URL or a document in the user's web browser: the help, the web
// server's test page, the language and plug-ins ask for it.
//
// The system's URL handler ("xdg-open", found on PATH) opens it, started as
// a child that nobody waits for. A server run as a daemon has no desktop to
// show a browser on: without DISPLAY or WAYLAND_DISPLAY nothing is started,
// the URL goes to the log for whoever reads it, and the call answers an
// error.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace server {

// The program that hands a URL to the desktop's browser.
inline constexpr const char* kBrowserOpener = "xdg-open";
// The answer when no browser can be reached (no display, no opener): the
// toolbox's "no such volume", what the search for a browser ended with.
inline constexpr OSErr kNoBrowserError = nsvErr;

// OpenInBrowser with the URL alone.
[[nodiscard]] OSErr OpenUrlInBrowser(const std::string& url);
// Opens the URL, or, when it is empty, the document at a POSIX path. 0 once
// the opener is started (what it then does is its own), kNoBrowserError
// without a display or an opener, paramErr with neither URL nor document.
[[nodiscard]] OSErr OpenInBrowser(const std::string& url, const std::string& documentPosixPath);

// Collects the openers started so far, waiting for those still running
// (tests: what an opener did is then done).
void WaitForBrowserOpeners();

}  // namespace server
