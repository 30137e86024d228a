/*
 * Sends the reply to a web request: whole pages, pages found by name, and bodies written piece by
 * piece. The head is written into the process's reply buffer, and bytes then leave through
 * SendRaw, which cuts them into blocks and gives way to other processes between them. A failed
 * send stays in web.lastWebError, and SendRaw and SendRawOnce return it without sending again. A
 * body in pieces goes through WriteReplyBody and must end with FinishReplyBody; its first piece
 * settles whether the body goes out plain, chunked or gathered first.
 */
#include "server/web/protocol/WebReplySending.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Memory.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/clients/NetComponentHost.h"
#include "server/web/pages/WebMimeTypes.h"
#include "server/web/pages/WebTextConversions.h"
#include "server/web/protocol/VHTTPHeader.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebFilters.h"
#include "server/web/protocol/WebRequestSettings.h"
#include "server/web/protocol/WebServer.h"
#include "server/web/protocol/WebTaskFields.h"
#include "shell/ProcessControl.h"

namespace server {

namespace {

// Also the answer when the process has no request context, since the head to send lives there.
constexpr OSErr kNoTextToSend = -109;
constexpr OSErr kWebPageNotFound = -43;

// A send hook, when set, takes the place of the connection. The result is only returned; callers
// store it in lastWebError.
OSErr SendWebBytesOnce(WebTaskFields& web, const void* bytes, SInt32 length) {
  const auto send = CurrentWebRequestHooks().send;
  return send != nullptr ? send(web.connection, bytes, length)
                         : SendStreamData(web.connection, bytes, length, web.component);
}

// Unlike send, the yield hook has no fallback here and must be set before a long body is sent.
void GiveWayBetweenBlocks() { CurrentWebRequestHooks().yield(); }

// The converted copy belongs to this function and is released after the send, whether or not that
// worked; the caller's bytes stay as they were.
OSErr SendWebConverted(WebTaskFields& web, const void* bytes, SInt32 length) {
  Handle converted = WebConvertOutgoing(bytes, length);
  if (converted == nullptr) return web.lastWebError = memFullErr;
  const OSErr err = SendRaw(web, *converted, SInt32(GetHandleSize(converted)));
  DisposeHandle(converted);
  return err;
}

// Types that get their URLs rewritten and their text converted. The match is exact, so a type with
// parameters after it does not count.
bool IsRenderedWebType(std::string_view type) {
  return type == "text/html" || type == "text/xml" || type == "text/xsl";
}

// The line end that closes a chunk is sent in front of the next one's size: 26 bytes go out after
// "1A\r\n" as the first chunk and after "\r\n1A\r\n" later. FinishReplyBody closes the last. The
// length must not be 0, because a chunk of size 0 ends the body.
OSErr SendWebChunk(WebTaskFields& web, const void* bytes, SInt32 length, bool first) {
  char size[24];
  const int n = std::snprintf(size, sizeof size, first ? "%lX\r\n" : "\r\n%lX\r\n", long(length));
  const OSErr err = SendRaw(web, size, n);
  return err != noErr ? err : SendRaw(web, bytes, length);
}

// The process's reply buffer, kept from one request to the next, emptied
// and holding the head alone.
OSErr WriteHeadIntoReply(WebTaskFields& web, VHTTPHeader& head) {
  HandleBuffer& reply = web.reply;
  if (reply.data == nullptr) {
    if (InitHandleBuffer(&reply, 0, 0) != noErr) return web.lastWebError = memFullErr;
  } else {
    // Resetting the counts keeps the memory already allocated, and the error of an earlier use
    // must not carry over.
    reply.length = reply.position = 0;
    reply.error = 0;
  }
  if (head.WriteReplyHead(&reply) != noErr) return web.lastWebError = memFullErr;
  return noErr;
}

OSErr SendWebReplyHeadOf(WebTaskFields& web, VHTTPHeader& head) {
  const OSErr err = WriteHeadIntoReply(web, head);
  return err != noErr ? err : SendWebReply(web);
}

// The head of a whole page (keep-alive or close, dates, length, type), then
// the body as it is.
OSErr SendWholeWebPage(WebTaskFields& web, Handle body, std::string_view contentType, bool html) {
  // The callers have checked that the context exists.
  VHTTPHeader& head = web.context->ReplyHead();
  head.SetField("Connection", KeepConnectionAlive(web) ? "Keep-Alive" : "close", true);
  head.SetLastModifiedNow(true);
  head.SetExpires(2, true);
  // The length comes from the body as it will be sent, so any conversion has to be done before
  // this function is called.
  head.SetContentLength(SInt32(GetHandleSize(body)));
  if (html)
    head.SetHtmlContentType(true);
  else if (!contentType.empty())
    head.SetField("Content-Type", contentType, true);
  const SInt32 length = SInt32(GetHandleSize(body));
  if (length <= kWebSendBlock && ReplyFilterSession(web) == nullptr) {
    // Head and body leave in one send: a small page sent as two waited for
    // two system calls and went out as two packets. The head is converted
    // as SendWebReply converts it; the body goes as it is.
    if (const OSErr err = WriteHeadIntoReply(web, head); err != noErr) return err;
    HandleBuffer& reply = web.reply;
    // Taken before the body is appended, so that the conversion below stops at the end of the
    // head.
    const SInt32 headLength = GetBufferLength(&reply);
    if (PutBufferBytes(&reply, *body, length) != noErr) return web.lastWebError = memFullErr;
    // Locked after the append, because growing the buffer may move its bytes.
    UInt8* bytes = LockBufferData(&reply);
    WebConvertOutgoingInPlace(bytes, headLength);
    // This path bypasses SendWebReply, which otherwise sets the mark.
    web.replySent = 1;
    // Head and body together can exceed one block even though the body alone does not; SendRaw
    // then splits them.
    return SendRaw(web, bytes, GetBufferLength(&reply));
  }
  // A large body, or a session with a reply filter, gets its head through SendWebReply; the body
  // follows unconverted.
  const OSErr err = SendWebReplyHeadOf(web, head);
  return err != noErr ? err : SendRaw(web, *body, length);
}

// Copies the status and length out of the head, so it has to run after they are set. A gathered
// body is noted twice, and the second call, from FinishReplyBody, stores the final length.
void NoteWebLoggedReply(WebTaskFields& web, VHTTPHeader& head) {
  WebLogRecord& log = web.context->LogRecord();
  if (log.active == 0) return;
  log.status = SInt16(head.GetStatus());
  log.byteCount = head.GetContentLength();
}

}  // namespace

OSErr SendWebReplyHead(WebTaskFields& web) {
  if (web.context == nullptr) return kNoTextToSend;
  return SendWebReplyHeadOf(web, web.context->ReplyHead());
}

OSErr SendRaw(WebTaskFields& web, const void* data, SInt32 length) {
  if (web.lastWebError != 0) return OSErr(web.lastWebError);
  // Stored as well as returned, so the rest of this reply fails at once too.
  if (WebServer().stopping) return OSErr(web.lastWebError = kNetErrChannelClosed);
  const auto* bytes = static_cast<const UInt8*>(data);
  SInt32 localCounter = 0;
  // Kept in the context, the count of full blocks runs on over several calls, so a reply sent in
  // many pieces still gives way.
  SInt32& counter = web.context != nullptr ? web.context->PriorityCounter() : localCounter;
  OSErr err = noErr;
  // True from exactly one full block upward; a length that is a multiple of the block leaves no
  // remainder for the send after the loop.
  while (length > kWebSendBlock - 1 && err == noErr) {
    err = SendWebBytesOnce(web, bytes, kWebSendBlock);
    bytes += kWebSendBlock;
    length -= kWebSendBlock;
    // With a priority of 3 the process gives way after every sixth full block.
    if (err == noErr && ++counter >= 2 * WebPriority()) {
      counter = 0;
      GiveWayBetweenBlocks();
    }
  }
  if (err == noErr && length > 0) err = SendWebBytesOnce(web, bytes, length);
  web.lastWebError = err;
  return err;
}

// Has the same guards as SendRaw, but passes the whole length on in a single send without giving
// way.
OSErr SendRawOnce(WebTaskFields& web, const void* bytes, SInt32 length) {
  if (web.lastWebError != 0) return OSErr(web.lastWebError);
  if (WebServer().stopping) return OSErr(web.lastWebError = kNetErrChannelClosed);
  const OSErr err = SendWebBytesOnce(web, bytes, length);
  web.lastWebError = err;
  return err;
}

OSErr SendWebReply(WebTaskFields& web) {
  // Set before the send, so it stays set even when the send fails.
  web.replySent = 1;
  if (WebSession* session = ReplyFilterSession(web))
    return SendFilteredWebReply(web, *session, LockBufferData(&web.reply),
                                GetBufferLength(&web.reply));
  return SendWebConverted(web, LockBufferData(&web.reply), GetBufferLength(&web.reply));
}

// The caller keeps its text. Rendered types pass through up to two temporary handles, one with
// rewritten URLs and one converted; other types are sent byte for byte.
OSErr SendWebText(WebTaskFields& web, Handle text, std::string_view mimeType) {
  if (text == nullptr || web.context == nullptr) return kNoTextToSend;
  const bool rendered = IsRenderedWebType(mimeType);
  Handle built = nullptr;
  if (rendered && CurrentWebRequestHooks().rewritePageUrls != nullptr) {
    built = CurrentWebRequestHooks().rewritePageUrls(text);
    if (built == nullptr) return memFullErr;
  }
  Handle body = built != nullptr ? built : text;
  Handle outgoing = nullptr;
  if (rendered) {
    outgoing = WebConvertOutgoing(*body, SInt32(GetHandleSize(body)));
    // Released before the null check, so a failed conversion does not leave it behind.
    if (built != nullptr) DisposeHandle(built);
    if (outgoing == nullptr) return memFullErr;
    body = outgoing;
  }
  const OSErr err = SendWholeWebPage(web, body, mimeType, mimeType == "text/html");
  if (outgoing != nullptr) DisposeHandle(outgoing);
  return err;
}

// The name starts at position within url: "/a.htm" with 1 gives "a.htm". A position outside the
// url takes the whole of it. Names not marked as HTML pages go to the static file hook, the others
// are rendered.
OSErr SendPageByName(WebTaskFields& web, std::string_view url, SInt32 position) {
  if (web.context == nullptr) return kWebPageNotFound;
  const std::string_view name =
      position >= 0 && size_t(position) <= url.size() ? url.substr(size_t(position)) : url;
  char type[kMimeTypeBufferSize] = {};
  const SInt32 flags = LookUpMimeTypeText(name.data(), SInt32(name.size()), type);
  const WebRequestHooks& hooks = CurrentWebRequestHooks();
  if ((flags & kMimeHtmlPage) == 0)
    return hooks.sendStaticFile != nullptr ? hooks.sendStaticFile(web, name) : kWebPageNotFound;
  if (hooks.renderPageByName == nullptr) return kWebPageNotFound;
  Handle built = hooks.renderPageByName(name);
  if (built == nullptr) return kWebPageNotFound;
  Handle outgoing = WebConvertOutgoing(*built, SInt32(GetHandleSize(built)));
  DisposeHandle(built);
  if (outgoing == nullptr) return memFullErr;
  // A page of the XML family keeps the type that was looked up; any other goes out with the HTML
  // type.
  const bool ownType = (flags & kMimeXmlFamily) != 0 && type[0] != 0;
  const OSErr err = SendWholeWebPage(web, outgoing, ownType ? type : "", !ownType);
  DisposeHandle(outgoing);
  return err;
}

// The first piece may begin with a reply head of its own, which is merged into the context's head;
// only what follows it is body. Later pieces are body throughout.
OSErr WriteReplyBody(WebTaskFields& web, const void* data, SInt32 length, bool chunkedWanted) {
  if (length <= 0 || web.context == nullptr) return noErr;
  web.replySent = 1;
  VWebContext& context = *web.context;
  context.rawReplyWritten = true;
  VHTTPHeader& head = context.ReplyHead();
  const auto* bytes = static_cast<const UInt8*>(data);
  if (!context.partsStarted) {
    context.partsStarted = true;
    // Returns how many bytes the head took: with 120 of 500 used, 380 remain as body.
    const SInt32 used = head.ParseReplyHead(bytes, length);
    bytes += used;
    length -= used;
    if (chunkedWanted) head.SetChunked();
    context.chunkedSending = head.IsChunked();
    // When the head gives up chunking, the pieces are collected in bodyBuffer instead, so that
    // FinishReplyBody can state their total length.
    if (context.chunkedSending && head.DowngradeChunked()) {
      context.chunkedSending = false;
      context.bufferedSending = true;
    }
    if (!context.chunkedSending && !context.bufferedSending) head.SetContentLength(length);
    NoteWebLoggedReply(web, head);
    if (!context.bufferedSending) {
      const OSErr err = SendWebReplyHeadOf(web, head);
      if (err != noErr) return err;
    }
  }
  // The first piece may have been a head and nothing more; sending it on as an empty chunk would
  // end the body.
  if (length <= 0) return noErr;
  if (context.bufferedSending) {
    context.bodyBuffer.append(reinterpret_cast<const char*>(bytes), size_t(length));
    return noErr;
  }
  if (context.chunkedSending) {
    const bool firstChunk = !context.chunkSent;
    context.chunkSent = true;
    return SendWebChunk(web, bytes, length, firstChunk);
  }
  return SendRaw(web, bytes, length);
}

// Does nothing unless WriteReplyBody has started a body. The state is reset even when a send
// fails, so the next body on this context starts afresh.
OSErr FinishReplyBody(WebTaskFields& web) {
  if (web.context == nullptr || !web.context->partsStarted) return noErr;
  VWebContext& context = *web.context;
  OSErr err = noErr;
  if (context.bufferedSending) {
    VHTTPHeader& head = context.ReplyHead();
    head.SetContentLength(SInt32(context.bodyBuffer.size()));
    NoteWebLoggedReply(web, head);
    err = SendWebReplyHeadOf(web, head);
    if (err == noErr)
      err = SendRaw(web, context.bodyBuffer.data(), SInt32(context.bodyBuffer.size()));
    context.bodyBuffer.clear();
    context.bufferedSending = false;
  } else if (context.chunkedSending) {
    // Without a chunk sent, the last chunk stands alone.
    err = context.chunkSent ? SendRaw(web, "\r\n0\r\n\r\n", 7) : SendRaw(web, "0\r\n\r\n", 5);
    context.chunkedSending = context.chunkSent = false;
  }
  context.partsStarted = false;
  return err;
}

// Writes nothing for -1 and -2. Other values become a name when the whole number matches, else six
// hex digits of the low 24 bits: 0xFF0000 gives "red", 0x123456 gives "#123456".
OSErr WriteHtmlColor(HandleBuffer* buffer, SInt32 rgb) {
  if (rgb == -1 || rgb == -2) return noErr;
  static const struct {
    SInt32 rgb;
    const char* name;
  } kNamed[] = {
      {0x000000, "black"},  {0xC0C0C0, "silver"}, {0x808080, "gray"},   {0xFFFFFF, "white"},
      {0x800000, "maroon"}, {0xFF0000, "red"},    {0x800080, "purple"}, {0xFF00FF, "fuchsia"},
      {0x008000, "green"},  {0x00FF00, "lime"},   {0x808000, "olive"},  {0xFFFF00, "yellow"},
      {0x000080, "navy"},   {0x0000FF, "blue"},   {0x008080, "teal"},   {0x00FFFF, "aqua"}};
  for (const auto& named : kNamed)
    if (named.rgb == rgb) return PutBufferCString(buffer, named.name);
  char text[16];
  std::snprintf(text, sizeof text, "#%06lX", static_cast<unsigned long>(UInt32(rgb) & 0xFFFFFF));
  return PutBufferCString(buffer, text);
}

}  // namespace server
