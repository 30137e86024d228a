// Status pages and the statistics pages.
//
// A request that ends without a reply is answered by a numbered status page:
// the application's 'Html' resource of that number (resources/WebServer.r),
// sent with the status its number stands for, and the connection closed. A
// missing resource gives the same head with an empty body.
//
// "/Q7STATS" and "/Q7HTMLSTATS" answer a plain text of the server's counters
// and the page cache's entries, written from plain values so the counters'
// owner (the web server) and the cache's (the web folder) pass theirs in.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace server {

struct WebTaskFields;

// The status a page is sent with: 45 404, 46 48 50 51 53 500, 54 403, 55
// 502, 56 57 503, every other page (44, 47, 49, 52 ...) 200.
SInt32 StatusPageStatus(SInt16 page);
// A copy of the page's bytes ('Html' resource of that id); null when the
// application has none. The caller disposes it.
Handle CopyStatusPage(SInt16 page);

// Answers the web process's request with the page: nothing (0) when a reply
// was already sent. Keep-alive goes off; the head gets "Connection: close",
// the page's length and the HTML type, and goes out raw, then the page's
// bytes as they are. In contextual mode the page is rendered first (when a
// renderer is installed) and sent as the reply buffer. The log record takes
// the status and the length. Answers the send error.
[[nodiscard]] OSErr SendStatusPage(WebTaskFields& web, SInt16 page);

// The counters the statistics show.
struct WebStatisticsValues {
  SInt32 requests = 0;
  SInt32 sessionsOpened = 0;
  SInt32 further = 0;
  SInt32 failedAuthentications = 0;
};
// One page of the cache: its name, its hits and whether its type is HTML
// (MIME flag 16).
struct WebCacheEntryValues {
  std::string name;
  SInt32 hits = 0;
  bool html = false;
};
struct WebCacheValues {
  SInt32 capacity = 0;  // bytes
  SInt32 used = 0;      // bytes
  std::vector<WebCacheEntryValues> entries;
};

// The statistics text, lines ended by CR LF, with the texts of 'STR#' 401
// in the browser's character set; with htmlOnly only the HTML pages are
// counted and listed. The fill is used / 1,024 x 100 / (capacity / 1,024);
// fill and count are 0 when the capacity is below 1,024.
std::string MakeWebStatisticsText(const WebStatisticsValues& counters, const WebCacheValues& cache,
                                  bool htmlOnly);
// Sends the text as "text/plain", not to be cached ("Pragma: no-cache",
// "Expires" yesterday), head and body in one raw send; the reply counts as
// sent.
[[nodiscard]] OSErr SendWebStatistics(WebTaskFields& web, const WebStatisticsValues& counters,
                                      const WebCacheValues& cache, bool htmlOnly);

}  // namespace server
