// Sending a reply over a web process's connection: in 8 KB blocks that give
// way to other processes by the web priority, converted to the browser's
// character set where the bytes are text, and, when a method sends its body
// in several parts, chunked (HTTP/1.1) or buffered behind one
// "Content-Length" (older clients).
//
// Every send's result becomes the connection's last web error; once it is
// set, nothing more is sent for the request.
#pragma once

#include <string_view>

#include "framework/system/HandleBuffer.h"
#include "platform/MacTypes.h"

namespace server {

struct WebTaskFields;

// Bytes of one send block.
inline constexpr SInt32 kWebSendBlock = 8192;

// Sends bytes as they are, in blocks of 8,192 while more than 8,191 remain,
// then the rest; after every full block the priority counter moves, and at
// twice the web priority the process gives way. Nothing goes out once the
// last web error is set or while the web server stops.
[[nodiscard]] OSErr SendRaw(WebTaskFields& web, const void* bytes, SInt32 length);
// One send call, no blocks.
[[nodiscard]] OSErr SendRawOnce(WebTaskFields& web, const void* bytes, SInt32 length);
// Marks the reply sent and sends the reply buffer converted to the
// browser's character set (-108 when the conversion fails); a session's
// reply goes through the plug-in's reply filter (WebFilters.h).
[[nodiscard]] OSErr SendWebReply(WebTaskFields& web);
// The context's reply head written into the reply buffer and sent by
// SendWebReply (-109 without a context).
[[nodiscard]] OSErr SendWebReplyHead(WebTaskFields& web);
// A whole page with its own head: keep-alive or close, Last-Modified,
// Expires a day on, the length and the type ("text/html" by the character
// set). HTML, XML and XSL texts are rendered first when a renderer is
// installed, and go out converted to the browser's set; other types raw.
// -109 for no text.
[[nodiscard]] OSErr SendWebText(WebTaskFields& web, Handle text, std::string_view mimeType);

// The page whose name follows `position` in `url`: an HTML page is rendered
// (renderPageByName) and sent with a head like SendWebText's, typed as
// HTML unless the MIME table marks it of the XML family with a type of its
// own; any other file goes to the static sender. -43 when there is neither.
[[nodiscard]] OSErr SendPageByName(WebTaskFields& web, std::string_view url, SInt32 position);

// A body sent by a method in parts. The first part may start with its own
// status line and fields; chunked when asked (and the client takes chunks),
// buffered for an HTTP/1.0 client that was to get chunks, else sent behind
// a "Content-Length" of the first part's length.
[[nodiscard]] OSErr WriteReplyBody(WebTaskFields& web, const void* bytes, SInt32 length,
                                   bool chunkedWanted);
// After every request: a buffered body goes out with its length, a chunked
// one gets its last chunk.
[[nodiscard]] OSErr FinishReplyBody(WebTaskFields& web);

// The colour's HTML name when it is one of the sixteen, else "#" and six
// upper-case digits; nothing for -1 and -2.
[[nodiscard]] OSErr WriteHtmlColor(HandleBuffer* buffer, SInt32 rgb);

}  // namespace server
