/*
 * Writes the head of an HTTP reply into a HandleBuffer: the status line, then the default fields,
 * the caller's fields and the empty line that closes the head. WriteHttpReplyHead runs the two
 * halves in that order, and each notes its figure in the optional context. A default gives way
 * when the caller's names hold the same field in any letter case. Results of the earlier puts are
 * dropped, and the caller gets the result of the closing CR LF.
 */
#include "server/web/protocol/HttpReplyHead.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/Log.h"
#include "server/web/protocol/HttpHelpers.h"
#include "server/web/protocol/WebRequestSettings.h"

namespace server {

namespace {

// Null names count as no fields, so the defaults are then written.
bool HeadHoldsField(const std::vector<std::string>* names, std::string_view name) {
  if (names == nullptr) return false;
  for (const std::string& held : *names)
    if (SameHttpFieldName(held, name)) return true;
  return false;
}

// A lone CR or a lone LF is enough, because the field grammar on the reading side takes either as
// the end of a line.
bool FieldHoldsLineEnd(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

OSErr PutHttpHeadLine(HandleBuffer* buffer, std::string_view name, std::string_view value) {
  // A line that fits goes in one put (a head is a dozen lines of four puts).
  char line[512];
  // The 4 stands for the colon, the blank, CR and LF: name and value may come to 508 bytes
  // together and fill the line exactly. Anything longer goes out in four puts with the same bytes.
  if (name.size() + value.size() + 4 <= sizeof line) {
    char* at = line;
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    *at++ = ':';
    *at++ = ' ';
    std::memcpy(at, value.data(), value.size());
    at += value.size();
    *at++ = '\r';
    *at++ = '\n';
    return PutBufferBytes(buffer, line, SInt32(at - line));
  }
  (void)PutBufferBytes(buffer, name.data(), SInt32(name.size()));
  (void)PutBufferBytes(buffer, ": ", 2);
  (void)PutBufferBytes(buffer, value.data(), SInt32(value.size()));
  return PutBufferBytes(buffer, "\r\n", 2);
}

}  // namespace

// The texts are literals, so callers neither free nor change them. The full stops belong to the
// text, and the tests compare them.
const char* HttpReasonText(SInt32 status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Contents";
    case 301: return "Moved Permanently.";
    case 302: return "Redirect.";
    case 400: return "Bad Request.";
    case 401: return "Authorization Required.";
    case 403: return "Forbidden.";
    case 404: return "Not Found";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Server Internal Error.";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Arg.";
  }
}

// The bare form is a field value; the other already carries the field name and must not be passed
// as a value.
const char* GetWebServerBanner(bool bare) {
  return bare ? "Q7_Ravelin_D/2004" : "Server: Q7_Ravelin_D/2004";
}

bool SameHttpFieldName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Unsigned bytes, and only a to z folded, keep the match free of the locale; bytes above 127
    // must be equal as they are.
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

OSErr WriteHttpStatusLine(HandleBuffer* buffer, SInt16 version, SInt32 status, const char* reason,
                          HttpReplyContext* context) {
  // Only the two exact codes are told apart; 0x120, for one, is written as HTTP/1.1.
  const char* versionText = version == kHttp09   ? "HTTP/0.9 "
                            : version == kHttp10 ? "HTTP/1.0 "
                                                 : "HTTP/1.1 ";
  // Put together piece by piece (a formatted print cost a tenth of a small
  // reply's head); at most 299 bytes, as ever.
  char line[300];
  constexpr size_t kMost = sizeof line - 1;
  size_t n = 0;
  const auto put = [&](std::string_view piece) {
    // Each piece is cut to the room left, so n never passes kMost and the subtraction cannot wrap
    // around.
    const size_t take = std::min(piece.size(), kMost - n);
    std::memcpy(line + n, piece.data(), take);
    n += take;
  };
  put(versionText);
  char number[16];
  // to_chars adds no closing zero, so the length comes from the end pointer. Sixteen characters
  // are ample for a 32-bit number, which needs at most 11 with its sign.
  const auto converted = std::to_chars(number, number + sizeof number, long(status));
  put(std::string_view(number, size_t(converted.ptr - number)));
  put(" ");
  put(reason != nullptr ? reason : HttpReasonText(status));
  put("\r\n");
  if (context != nullptr) context->status = status;
  return PutBufferBytes(buffer, line, SInt32(n));
}

OSErr WriteHttpHeaderFields(HandleBuffer* buffer, SInt32 status, SInt32 contentLength,
                            const std::vector<std::string>* names,
                            const std::vector<std::string>* values, HttpReplyContext* context) {
  // Recorded for a length of 0 or less too, although no length field is written then.
  if (context != nullptr) context->contentLength = contentLength;
  if (!HeadHoldsField(names, "Server"))
    (void)PutHttpHeadLine(buffer, "Server", GetWebServerBanner(true));
  if (!HeadHoldsField(names, "Date")) {
    Str255 date;
    // Mode 0 is the current time, which an unlimited page life does not blank.
    MakeHttpDate(date, 0);
    (void)PutHttpHeadLine(buffer, "Date",
                          std::string_view(reinterpret_cast<const char*>(date + 1), date[0]));
  }
  if (status == 401 && !HeadHoldsField(names, "WWW-Authenticate")) {
    const std::string& realm = CurrentWebRequestSettings().realm;
    // A realm is a quoted string: a quote or a line end in the database's
    // name would break out of it.
    std::string quoted = "Basic realm=\"";
    // The realm Sample "db" becomes Basic realm="Sample db".
    for (char c : realm)
      if (c != '"' && c != '\r' && c != '\n') quoted += c;
    quoted += '"';
    (void)PutHttpHeadLine(buffer, "WWW-Authenticate", quoted);
  }
  if (contentLength > 0) {
    if (!HeadHoldsField(names, "Content-Length"))
      (void)PutHttpHeadLine(buffer, "Content-Length", std::to_string(contentLength));
    // A body of another type needs its own Content-type among the names, or it is announced as
    // text/xml.
    if (!HeadHoldsField(names, "Content-type"))
      (void)PutHttpHeadLine(buffer, "Content-type", "text/xml");
  }
  if (names != nullptr) {
    for (size_t i = 0; i < names->size(); ++i) {
      const std::string& name = (*names)[i];
      // Skipped by index, so the names and values after it stay paired.
      if (name.empty()) continue;
      // When values is null or shorter than names, the field is written with an empty value.
      const std::string_view value =
          values != nullptr && i < values->size() ? std::string_view((*values)[i]) : "";
      // Tested before anything of the field is put, so no half line remains. The log gets the size
      // only, not the bytes.
      if (FieldHoldsLineEnd(name) || FieldHoldsLineEnd(value)) {
        platform::Logf(platform::LogLevel::kWarning,
                       "web reply: a header field holding a line end was dropped (%zu bytes)",
                       name.size() + value.size());
        continue;
      }
      (void)PutHttpHeadLine(buffer, name, value);
    }
  }
  return PutBufferBytes(buffer, "\r\n", 2);
}

OSErr WriteHttpReplyHead(HandleBuffer* buffer, SInt16 version, SInt32 status, const char* reason,
                         SInt32 contentLength, const std::vector<std::string>* names,
                         const std::vector<std::string>* values, HttpReplyContext* context) {
  (void)WriteHttpStatusLine(buffer, version, status, reason, context);
  return WriteHttpHeaderFields(buffer, status, contentLength, names, values, context);
}

}  // namespace server
