// Status pages and the statistics pages.
#include "server/web/protocol/StatusPages.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/system/HandleBuffer.h"
#include "framework/system/StringLists.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebDispatch.h"
#include "server/web/protocol/WebReplySending.h"
#include "server/web/protocol/WebSettings.h"
#include "server/web/protocol/WebTaskFields.h"

namespace server {

namespace {

// Pages are resources of this type, with the page number as the resource ID.
constexpr ResType kStatusPageType = 'Html';
// Page 52 of a SOAP request: a fault with item 10 of 'STR#' 401, cut to 254.
constexpr SInt16 kSoapFaultPage = 52;
constexpr SInt16 kSoapFaultPageItem = 10;
constexpr size_t kSoapFaultTextLimit = 254;

// The reply buffer emptied for a new head; false without memory.
bool ClearStatusReplyBuffer(WebTaskFields& web) {
  HandleBuffer& reply = web.reply;
  // The first use allocates the buffer; later ones only rewind it and clear its error, so the
  // memory is used again and an earlier failure does not carry over.
  if (reply.data == nullptr) return InitHandleBuffer(&reply, 0, 0) == noErr;
  reply.length = reply.position = 0;
  reply.error = 0;
  return true;
}

// Uses web.context without a test, so callers must have ruled out null. The record is filled only
// while it is active, and the status is narrowed to 16 bits.
void NoteStatusPageLogged(WebTaskFields& web, SInt32 status, SInt32 length) {
  WebLogRecord& record = web.context->LogRecord();
  if (record.active == 0) return;
  record.status = SInt16(status);
  record.byteCount = length;
}

// Item of 'STR#' 401 in the browser's character set.
std::string StatisticsItemText(SInt16 item) {
  Str255 text;
  GetIndStringText(text, kWebTextList, item);
  Handle converted = WebConvertOutgoing(text + 1, text[0]);
  // Without a converted text the label is empty, and the statistics line still shows its number.
  if (converted == nullptr) return {};
  std::string out(*converted, size_t(GetHandleSize(converted)));
  DisposeHandle(converted);
  return out;
}

}  // namespace

// Pages not listed answer 200, so a new error page needs a case here to be sent with an error
// status.
SInt32 StatusPageStatus(SInt16 page) {
  switch (page) {
    case 45: return 404;
    case 46:
    case 48:
    case 50:
    case 51:
    case 53: return 500;
    case 54: return 403;
    case 55: return 502;
    case 56:
    case 57: return 503;
    default: return 200;
  }
}

// Hands out a copy because SendStatusPage disposes its body or swaps it for a rendered one, which
// must not happen to the resource's own handle. Null when the page is missing, its data is not
// loaded or memory runs out.
Handle CopyStatusPage(SInt16 page) {
  Handle resource = GetResource(kStatusPageType, page);
  if (resource == nullptr || *resource == nullptr) return nullptr;
  const Size size = GetHandleSize(resource);
  Handle copy = NewHandle(size);
  if (copy != nullptr && size > 0) std::memcpy(*copy, *resource, size_t(size));
  return copy;
}

// Does nothing once a reply was sent or without a context. Page 52 of a SOAP request goes out as a
// fault when a fault writer is installed; otherwise the page is copied, rendered in contextual
// mode, and sent behind a head that closes the connection.
OSErr SendStatusPage(WebTaskFields& web, SInt16 page) {
  if (web.replySent != 0 || web.context == nullptr) return noErr;
  if (page == kSoapFaultPage && web.context->IsSoapRequest()) {
    if (auto writeFault = CurrentWebDispatchSeams().writeSoapFault) {
      // A SOAP client reads a fault, not a page: the server's fault with
      // the page's text.
      Str255 text;
      GetIndStringText(text, kWebTextList, kSoapFaultPageItem);
      const std::string message(reinterpret_cast<const char*>(text + 1),
                                std::min<size_t>(text[0], kSoapFaultTextLimit));
      writeFault(web, 4, message.c_str());
      // The fault's length is read from web.reply, so this must come after the writer has filled
      // it.
      NoteStatusPageLogged(web, 500, GetBufferLength(&web.reply));
      web.context->CancelKeepAlive();
      const OSErr err = SendRaw(web, LockBufferData(&web.reply), GetBufferLength(&web.reply));
      // Set even when the send failed, so that a later call does not start a second reply.
      web.replySent = 1;
      return err;
    }
  }
  Handle body = CopyStatusPage(page);
  const bool contextual = web.nonContextual == 0;
  // In contextual mode the page's tags and links are rendered first, so its
  // length is the rendered one.
  if (contextual && body != nullptr) {
    if (auto render = CurrentWebRequestHooks().rewritePageUrls) {
      Handle rendered = render(body);
      // A null result keeps the page as it was; otherwise the old body is disposed and the
      // rendered one is owned here until the end.
      if (rendered != nullptr) {
        DisposeHandle(body);
        body = rendered;
      }
    }
  }
  // Taken after rendering, as it becomes the content length. A missing page gives 0, and the head
  // still goes out with its status.
  const SInt32 length = body != nullptr ? SInt32(GetHandleSize(body)) : 0;
  const SInt32 status = StatusPageStatus(page);
  VWebContext& context = *web.context;
  VHTTPHeader& head = context.ReplyHead();
  head.SetStatus(status);
  context.CancelKeepAlive();
  head.SetField("Connection", "close", true);
  head.SetContentLength(length);
  head.SetHtmlContentType(true);
  OSErr err = noErr;
  // The buffer must be emptied before the head is written into it; if either step fails, nothing
  // is sent.
  if (!ClearStatusReplyBuffer(web) || head.WriteReplyHead(&web.reply) != noErr) {
    err = memFullErr;
  } else if (!contextual) {
    // Outside contextual mode head and body are two raw sends, and the body is held back if the
    // head failed.
    err = SendRaw(web, LockBufferData(&web.reply), GetBufferLength(&web.reply));
    if (err == noErr && length > 0) err = SendRaw(web, *body, length);
    web.replySent = 1;
  } else {
    // In contextual mode the body is put behind the head in the same buffer, and SendWebReply
    // sends them together.
    if (length > 0) err = PutBufferBytes(&web.reply, *body, length);
    if (err == noErr) err = SendWebReply(web);
  }
  NoteStatusPageLogged(web, status, length);
  if (body != nullptr) DisposeHandle(body);
  return err;
}

std::string MakeWebStatisticsText(const WebStatisticsValues& counters, const WebCacheValues& cache,
                                  bool htmlOnly) {
  const std::string crlf = "\r\n";
  std::string text;
  // Nothing is put between label and number, so any blank or colon has to come from the list item.
  const auto line = [&](SInt16 item, SInt64 value) {
    text += StatisticsItemText(item) + std::to_string(value) + crlf;
  };
  text += StatisticsItemText(12) + crlf + crlf;
  line(13, counters.requests);
  text += crlf;
  line(14, counters.sessionsOpened);
  line(15, counters.further);
  text += crlf;
  line(18, counters.failedAuthentications);
  text += crlf;
  SInt64 fill = 0, count = 0;
  // Below 1024 bytes the capacity in kilobytes would be 0 and the division would fail, so fill and
  // count stay 0.
  if (cache.capacity >= 1024) {
    // Percent in whole kilobytes: 3,145,728 used of 4,194,304 is 3072 * 100 / 4096 = 75. The
    // 64-bit type keeps the product from overflowing.
    fill = SInt64(cache.used) / 1024 * 100 / (SInt64(cache.capacity) / 1024);
    // The condition adds 1 or 0: without htmlOnly each entry counts, with it just those marked
    // html.
    for (const WebCacheEntryValues& e : cache.entries) count += !htmlOnly || e.html;
  }
  line(19, fill);
  line(20, count);
  text += crlf;
  // Heading and rows are split by a tab, and the rows follow the same htmlOnly rule as the count.
  text += StatisticsItemText(22) + "\t" + StatisticsItemText(23) + crlf;
  for (const WebCacheEntryValues& e : cache.entries)
    if (!htmlOnly || e.html) text += e.name + "\t" + std::to_string(e.hits) + crlf;
  return text;
}

OSErr SendWebStatistics(WebTaskFields& web, const WebStatisticsValues& counters,
                        const WebCacheValues& cache, bool htmlOnly) {
  if (web.context == nullptr) return noErr;
  // Built before the head, which needs its size as the content length.
  const std::string body = MakeWebStatisticsText(counters, cache, htmlOnly);
  VHTTPHeader& head = web.context->ReplyHead();
  head.SetField("Content-Type", "text/plain", true);
  head.SetContentLength(SInt32(body.size()));
  head.SetField("Pragma", "no-cache", true);
  head.SetExpires(-1, true);
  // Stays the result if emptying the buffer, writing the head or adding the body fails; the &&
  // stops at the first failure and nothing is sent.
  OSErr err = memFullErr;
  if (ClearStatusReplyBuffer(web) && head.WriteReplyHead(&web.reply) == noErr &&
      PutBufferBytes(&web.reply, body.data(), SInt32(body.size())) == noErr)
    err = SendRaw(web, LockBufferData(&web.reply), GetBufferLength(&web.reply));
  web.replySent = 1;
  // The status is read back from the head, since this function sets none itself.
  NoteStatusPageLogged(web, head.GetStatus(), SInt32(body.size()));
  return err;
}

}  // namespace server
