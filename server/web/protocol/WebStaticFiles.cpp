#include "server/web/protocol/WebStaticFiles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/system/HandleBuffer.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "server/web/pages/WebFileLookup.h"
#include "server/web/pages/WebMimeTypes.h"
#include "server/web/pages/WebPageCache.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/HttpHelpers.h"
#include "server/web/protocol/HttpReplyHead.h"
#include "server/web/protocol/StatusPages.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server {
namespace {

constexpr SInt32 kStatusNotModified = 304;

Handle TextHandle(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  if (h != nullptr && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

UInt32 NowSeconds() {
  UInt32 now = 0;
  GetDateTime(&now);
  return now;
}

// A file's date (local seconds since 1904) as an HTTP date in GMT.
std::string HttpDateOf(UInt32 localSeconds) {
  DateTimeRec date{};
  SecondsToDate(UInt32(SInt64(localSeconds) - GetGmtDelta()), &date);
  Str255 text;
  FormatHttpDate(date, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The request's If-Modified-Since as local seconds; false when absent or not
// an RFC 1123 date.
bool IfModifiedSince(VWebContext& context, UInt32* localSeconds) {
  std::string value;
  if (!context.HasHeaderField("If-Modified-Since", &value)) return false;
  if (value.size() > 255) value.resize(255);
  DateTimeRec date{};
  if (!ParseHttpDate(value, &date)) return false;
  UInt32 gmt = 0;
  DateToSeconds(&date, &gmt);
  *localSeconds = UInt32(SInt64(gmt) + GetGmtDelta());
  return true;
}

OSErr SendHead(WebTaskFields& web) { return SendReplyHead(web); }

// Head and body in the reply buffer, one raw send; the reply counts as sent.
SInt16 SendWhole(WebTaskFields& web, const std::string& body) {
  HandleBuffer& reply = web.reply;
  if (!ClearReplyBuffer(web)) return -108;
  OSErr err = web.context->ReplyHead().WriteReplyHead(&reply);
  if (err == noErr) err = PutBufferBytes(&reply, body.data(), SInt32(body.size()));
  if (err != noErr) return SInt16(err);
  web.replySent = 1;
  return SInt16(SendRaw(web, LockBufferData(&reply), GetBufferLength(&reply)));
}

WebFolder LookupFolder() {
  const WebFolder process = ProcessWebFolder();
  return process.IsSet() ? process : CurrentWebRoot();
}

bool MakeCacheKey(const std::string& path, WebCacheKey* key) {
  if (path.empty() || path.size() > 255) return false;
  const WebFolder folder = LookupFolder();
  key->volume = folder.volume;
  key->directory = folder.directory;
  key->name[0] = UInt8(path.size());
  std::memcpy(key->name + 1, path.data(), path.size());
  return true;
}

// The heads of the last files sent. A file's head is the same bytes while
// the second of its Date, its type, length, date and keep-alive stay, and
// the head held nothing else when the file's fields were set (the fresh
// head of a request: status 200, no field, no parsed status line): such a
// head is copied from here instead of being written field by field.
struct StaticHeadMemo {
  bool made = false;
  SInt16 version = 0;
  bool keepAlive = false;
  SInt32 length = 0;
  UInt32 modDate = 0;
  std::string date;  // the reply's Date, as MakeHttpDate writes it
  std::string mime;
  std::string bytes;
};
constexpr size_t kStaticHeadMemos = 8;
StaticHeadMemo gStaticHeads[kStaticHeadMemos];
size_t gNextStaticHead = 0;

StaticHeadMemo* FindStaticHead(SInt16 version, bool keepAlive, SInt32 length, UInt32 modDate,
                               std::string_view date, std::string_view mime) {
  for (StaticHeadMemo& memo : gStaticHeads)
    if (memo.made && memo.version == version && memo.keepAlive == keepAlive &&
        memo.length == length && memo.modDate == modDate && memo.date == date && memo.mime == mime)
      return &memo;
  return nullptr;
}

// The file's fields set in the head (always: the log and later readers see
// them) and the head written into the emptied reply buffer, from a kept
// copy when there is one.
OSErr WriteStaticFileHead(WebTaskFields& web, VHTTPHeader& head, const char* mime, SInt32 length,
                          UInt32 modDate) {
  const bool fresh =
      head.GetStatus() == 200 && head.FieldNames().empty() && !head.StatusLineParsed();
  const bool keepAlive = KeepConnectionAlive(web);
  // A file no row of the table names goes out as bytes.
  const std::string_view type = mime[0] != 0 ? mime : "application/octet-stream";
  head.SetField("Content-Type", type, true);
  head.SetContentLength(length);
  head.SetField("Last-Modified", HttpDateOf(modDate), true);
  head.SetField("Connection", keepAlive ? "Keep-Alive" : "close", true);
  HandleBuffer& reply = web.reply;
  if (!ClearReplyBuffer(web)) return -108;
  if (!fresh) return head.WriteReplyHead(&reply);
  Str255 now;
  MakeHttpDate(now, 0);
  const std::string_view date(reinterpret_cast<const char*>(now + 1), now[0]);
  const SInt16 version = head.GetVersion();
  if (const StaticHeadMemo* memo = FindStaticHead(version, keepAlive, length, modDate, date, type))
    return PutBufferBytes(&reply, memo->bytes.data(), SInt32(memo->bytes.size()));
  const OSErr err = head.WriteReplyHead(&reply);
  // Kept only when the head was written as this second's (the date read
  // above, not one of the next second).
  Str255 after;
  MakeHttpDate(after, 0);
  if (err != noErr || std::memcmp(now, after, size_t(now[0]) + 1) != 0) return err;
  StaticHeadMemo& memo = gStaticHeads[gNextStaticHead];
  gNextStaticHead = (gNextStaticHead + 1) % kStaticHeadMemos;
  memo.made = true;
  memo.version = version;
  memo.keepAlive = keepAlive;
  memo.length = length;
  memo.modDate = modDate;
  memo.date.assign(date);
  memo.mime.assign(type);
  memo.bytes.assign(reinterpret_cast<const char*>(LockBufferData(&reply)),
                    size_t(GetBufferLength(&reply)));
  return err;
}

}  // namespace

bool ClearReplyBuffer(WebTaskFields& web) {
  HandleBuffer& reply = web.reply;
  if (reply.data == nullptr) return InitHandleBuffer(&reply, 0, 0) == noErr;
  reply.length = reply.position = 0;
  reply.error = 0;
  return true;
}

OSErr SendReplyHead(WebTaskFields& web) {
  if (!ClearReplyBuffer(web)) return -108;
  HandleBuffer& reply = web.reply;
  const OSErr err = web.context->ReplyHead().WriteReplyHead(&reply);
  if (err != noErr) return err;
  return SendRaw(web, LockBufferData(&reply), GetBufferLength(&reply));
}

bool WebFileExists(const std::string& path, bool refuseFolders) {
  Handle text = TextHandle(path);
  if (text == nullptr) return false;
  SInt16 ref = 0;
  const OSErr err = FindWebFileToHandOn(text, refuseFolders ? &ref : nullptr);
  DisposeHandle(text);
  if (ref != 0) (void)FSClose(ref);
  return err == noErr && (!refuseFolders || ref != 0);
}

namespace {

// Reads count bytes of the open file straight into the reply buffer, after
// what it holds; bytes the file no longer has are zeros (a file cut short
// since its length was read), with *cut set. 0 or the error.
OSErr ReadIntoReply(HandleBuffer& reply, SInt16 ref, SInt32 count, bool* cut) {
  UInt8* room = ReserveBufferBytes(&reply, count);
  if (room == nullptr) return reply.error != 0 ? reply.error : OSErr(-108);
  SInt32 read = count;
  const OSErr err = count > 0 ? FSRead(ref, &read, room) : OSErr(noErr);
  if (err != noErr && err != eofErr) return err;
  if (read < count) {
    std::memset(room + read, 0, size_t(count - read));
    *cut = true;
  }
  return noErr;
}

}  // namespace

SInt16 SendStaticFile(WebTaskFields& web, const std::string& requested) {
  VWebContext& context = *web.context;
  const std::string path = requested.substr(!requested.empty() && requested[0] == '/' ? 1 : 0);
  char mime[kMimeTypeBufferSize] = {0};
  const SInt32 flags = LookUpMimeTypeText(path.data(), SInt32(path.size()), mime);
  const bool cacheable = (flags & (kMimeHtmlPage | kMimeImage)) != 0;
  // The path as a handle only when the file is looked up: a cached page
  // compared within the minute needs none.
  Handle pathText = nullptr;
  struct PathRelease {
    Handle& text;
    ~PathRelease() {
      if (text != nullptr) DisposeHandle(text);
    }
  } release{pathText};
  const auto lookupPath = [&]() -> Handle {
    if (pathText == nullptr) pathText = TextHandle(path);
    return pathText;
  };

  WebCacheKey key;
  const bool keyed = cacheable && MakeCacheKey(path, &key);
  // The cached bytes point into the cache's entry: nothing below yields or
  // changes the cache before they are copied into the reply buffer, but
  // the file's lookup, which is why they are asked again after it.
  const UInt8* cached = nullptr;
  SInt32 length = 0;
  UInt32 modDate = 0;
  bool justRead = false;
  if (keyed && WebPageCache().capacity > 0) {
    (void)WebCacheLookup(&key, &cached, &length);
    if (cached != nullptr) {
      modDate = key.modDate;
      const UInt32 now = NowSeconds();
      if (now - UInt32(key.reserved) > kWebCacheCheckSeconds) {
        UInt32 current = 0;
        if (lookupPath() == nullptr) return -108;
        const OSErr err = FindWebFile(pathText, nullptr, nullptr, &current, false);
        if (err != noErr) return -43;
        if (current != key.modDate) {
          cached = nullptr;
        } else {
          key.reserved = SInt32(now);
          WebCacheUpdateKey(key);
          // The lookup may have emptied the cache (a changed web folder
          // setting prepares the root again): the bytes are asked again.
          if (!WebCachePeek(key, &cached, &length)) cached = nullptr;
        }
      }
    }
  }
  SInt16 ref = 0;
  struct FileClose {
    SInt16& ref;
    ~FileClose() {
      if (ref != 0) (void)FSClose(ref);
    }
  } closeFile{ref};
  if (cached == nullptr) {
    if (lookupPath() == nullptr) return -108;
    // No specification asked: making one costs calls to the file system
    // that nothing here reads.
    OSErr err = FindWebFile(pathText, &ref, nullptr, &modDate, false);
    if (err == noErr && ref == 0) err = fnfErr;
    if (err == noErr) err = GetEOF(ref, &length);
    if (err != noErr) return err == fnfErr || err == dirNFErr ? SInt16(-43) : SInt16(err);
    justRead = length <= kWebStreamingThreshold;
  }

  VHTTPHeader& head = context.ReplyHead();
  UInt32 since = 0;
  if (!(cacheable && justRead) && IfModifiedSince(context, &since) && since >= modDate) {
    head.SetStatus(kStatusNotModified);
    const OSErr err = SendHead(web);
    if (err == noErr) web.replySent = 1;
    return SInt16(err);
  }
  // The head and the body (or its first block) leave in one send: a head
  // sent alone would wait for the browser's acknowledgement before the
  // body's small segment goes (Nagle against a delayed ACK). The bytes go
  // from the file or the cache straight into the process's reply buffer,
  // which is kept from one request to the next.
  HandleBuffer& reply = web.reply;
  OSErr err = WriteStaticFileHead(web, head, mime, length, modDate);
  if (err != noErr) return SInt16(err);
  bool cut = false;
  if (cached != nullptr) {
    err = PutBufferBytes(&reply, cached, length);
  } else if (justRead) {
    const SInt32 bodyStart = GetBufferLength(&reply);
    err = ReadIntoReply(reply, ref, length, &cut);
    (void)FSClose(ref);
    ref = 0;
    if (err != noErr) return SInt16(err);
    if (keyed) {
      key.reserved = SInt32(NowSeconds());
      key.modDate = modDate;
      WebCacheStore(key, LockBufferData(&reply) + bodyStart, length);
    }
  }
  if (ref == 0) {
    if (err == noErr) err = SendRawOnce(web, LockBufferData(&reply), GetBufferLength(&reply));
  } else {
    // A larger file goes in blocks of kWebFileSendBlock, each read into the
    // same buffer and sent at once, the first behind the head.
    SInt32 left = length;
    bool first = true;
    while (err == noErr && (first || (left > 0 && !cut))) {
      if (!first) reply.length = reply.position = 0;
      const SInt32 count = std::min(left, kWebFileSendBlock);
      err = ReadIntoReply(reply, ref, count, &cut);
      if (err == noErr) err = SendRawOnce(web, LockBufferData(&reply), GetBufferLength(&reply));
      left -= count;
      first = false;
    }
  }
  // A file cut short under the reply: what the head promised went out as
  // zeros, and the connection ends so no later reply is read as its rest.
  if (cut && web.lastWebError == 0) web.lastWebError = -1;
  if (err == noErr) web.replySent = 1;
  return SInt16(web.lastWebError != 0 && !cut ? web.lastWebError : err);
}

SInt16 SendWebTestPage(WebTaskFields& web) {
  VWebContext& context = *web.context;
  Str255 date;
  MakeHttpDate(date, 0);
  std::string agent;
  (void)context.HasHeaderField("User-Agent", &agent);
  Str255 address;
  IPAddressToText(UInt32(web.clientAddress), address);
  std::string body = "Date: " + std::string(reinterpret_cast<const char*>(date + 1), date[0]) +
                     "\r\nServer: " + GetWebServerBanner(true) + "\r\nUser-Agent:" + agent + " @ " +
                     std::string(reinterpret_cast<const char*>(address + 1), address[0]) + "\r\n";
  VHTTPHeader& head = context.ReplyHead();
  head.SetField("Pragma", "no-cache", true);
  head.SetField("Content-Type", "text/plain", true);
  head.SetContentLength(SInt32(body.size()));
  return SendWhole(web, body);
}

SInt16 SendBlankPage(WebTaskFields& web) {
  static const char kBody[] =
      "<HTML>\r\n<HEAD>\r\n<TITLE>\r\n&nbsp;\r\n</TITLE>\r\n</HEAD>\r\n<BODY>\r\n</BODY>\r\n"
      "</HTML>\r\n";
  VHTTPHeader& head = web.context->ReplyHead();
  head.SetField("Content-Type", "text/html;Charset=ISO-8859-1", true);
  head.SetContentLength(SInt32(sizeof kBody - 1));
  return SendWhole(web, kBody);
}

bool ParseFieldPictureUrl(const std::string& url, SInt16* table, SInt16* field, SInt32* record) {
  static const std::string kPrefix = "/Q7ImgField/";
  if (url.size() < kPrefix.size()) return false;
  const size_t first = url.find('.', kPrefix.size());
  if (first == std::string::npos) return false;
  const size_t second = url.find('.', first + 1);
  if (second == std::string::npos) return false;
  const size_t dash = url.find('-', second + 1);
  if (dash == std::string::npos) return false;
  const auto number = [&](size_t from, size_t to, SInt64* out) {
    if (to <= from || to - from > 10) return false;
    SInt64 value = 0;
    for (size_t i = from; i < to; ++i) {
      if (url[i] < '0' || url[i] > '9') return false;
      value = value * 10 + (url[i] - '0');
    }
    *out = value;
    return true;
  };
  SInt64 t = 0, f = 0, r = 0;
  if (!number(kPrefix.size(), first, &t) || !number(first + 1, second, &f) ||
      !number(second + 1, dash, &r) || t > 32767 || f > 32767 || r > 0x7FFFFFFF)
    return false;
  *table = SInt16(t);
  *field = SInt16(f);
  *record = SInt32(r);
  return true;
}

SInt16 SendFieldPicture(WebTaskFields& web, const std::string& url) {
  (void)web;
  SInt16 table = 0, field = 0;
  SInt32 record = 0;
  const WebDispatchSeams& seams = CurrentWebDispatchSeams();
  if (!ParseFieldPictureUrl(url, &table, &field, &record) || !seams.isPictureField ||
      !seams.isPictureField(table, field) || !seams.sendFieldPicture)
    return 0;
  return seams.sendFieldPicture(table, field, record);
}

SInt16 SendWebServerStatistics(WebTaskFields& web, bool htmlOnly) {
  const WebStatistics& stats = WebServer().statistics;
  WebStatisticsValues counters;
  counters.requests = stats.requests;
  counters.sessionsOpened = stats.sessionsOpened;
  counters.further = stats.further;
  counters.failedAuthentications = stats.failedAuthentications;
  WebCacheValues cache;
  const WebPageCacheState& state = WebPageCache();
  cache.capacity = state.capacity;
  cache.used = state.used;
  Str255 name;
  SInt32 hits = 0;
  for (SInt32 n = 1; GetWebCacheEntry(n, name, &hits); ++n) {
    WebCacheEntryValues entry;
    entry.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    entry.hits = hits;
    entry.html = (LookUpMimeTypeText(name + 1, name[0], nullptr) & kMimeHtmlPage) != 0;
    cache.entries.push_back(std::move(entry));
  }
  return SInt16(SendWebStatistics(web, counters, cache, htmlOnly));
}

void ClearWebPageCache() { ResetWebCache(); }

}  // namespace server
