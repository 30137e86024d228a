// Files below the web root sent as they are, and the pages the web server
// answers itself (the test page, the blank page, a record's picture, the
// statistics).
//
// Small files (32,000 bytes at most) are read whole; HTML pages and images
// among them go through the page cache, keyed by the web folder and the
// path, and a cached copy is compared with its file at most every 60
// seconds. Larger files are sent in blocks of 65,536 bytes (the first with
// the head), each read straight into the process's reply buffer and handed
// to the socket in one send, and never cached.
// "Last-Modified" and If-Modified-Since (RFC 1123 dates only) let a browser
// keep its copy.
#pragma once

#include <string>

#include "platform/MacTypes.h"

namespace server {

struct WebTaskFields;

inline constexpr SInt32 kWebStreamingThreshold = 32000;
inline constexpr SInt32 kWebFileSendBlock = 65536;
inline constexpr UInt32 kWebCacheCheckSeconds = 60;

// Empties the reply buffer (made on first use); false without memory.
bool ClearReplyBuffer(WebTaskFields& web);
// The reply head written into the emptied reply buffer and sent raw.
[[nodiscard]] OSErr SendReplyHead(WebTaskFields& web);

// 0 sent, -43 not found (a folder too), -108 no memory, a file system or a
// send error.
SInt16 SendStaticFile(WebTaskFields& web, const std::string& path);
// Whether the path names a file below the web root (a folder counts only
// without refuseFolders). The place found is handed on to the running
// process's next lookup of the path, the page's renderer
// (FindWebFileToHandOn).
bool WebFileExists(const std::string& path, bool refuseFolders);

SInt16 SendWebTestPage(WebTaskFields& web);
SInt16 SendBlankPage(WebTaskFields& web);
// "/Q7ImgField/" table "." field "." record "-" anything: the three
// numbers; false when a separator is missing or a number is no number.
bool ParseFieldPictureUrl(const std::string& url, SInt16* table, SInt16* field, SInt32* record);
// The picture of the field (through the dispatch's seam); 0 with nothing
// sent for a URL that names none, which the dispatch answers 404.
SInt16 SendFieldPicture(WebTaskFields& web, const std::string& url);
// The statistics page with the server's counters and the page cache.
SInt16 SendWebServerStatistics(WebTaskFields& web, bool htmlOnly);
// "/Q7CACHECLEAR": every page freed, the capacity from the settings.
void ClearWebPageCache();

}  // namespace server
