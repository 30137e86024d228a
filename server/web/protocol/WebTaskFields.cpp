/*
 * Reads HTTP requests from a web process's connection into its WebTaskFields and decides whether
 * that connection may go on. ReadWebRequest fetches a head and, once the context has parsed it,
 * the body; KeepConnectionAlive then judges the outcome. A head read may take in more than the
 * head: the surplus stays in `carried`, and the next read uses it before it asks the network. Each
 * end of a read goes through EndWebRead, so `lastWebError` holds the result that WebHeadPastLimit
 * and KeepConnectionAlive look at.
 */
#include "server/web/protocol/WebTaskFields.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/Memory.h"
#include "server/clients/NetComponentHost.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebRequestSettings.h"
#include "server/web/protocol/WebSessions.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

constexpr SInt32 kHeadReceive = 32767;
constexpr SInt32 kBodyReceive = 4095;
constexpr OSErr kWebReadEnded = 1;
constexpr OSErr kReceiveNothingNew = 1024;

void FreeWebFieldHandle(Handle* h) {
  if (*h != nullptr) DisposeHandle(*h);
  *h = nullptr;
}

// An empty request buffer, made when there is none.
OSErr EmptyWebRequestBuffer(HandleBuffer* buffer) {
  if (buffer->data == nullptr) return InitHandleBuffer(buffer, 0, 0);
  // The storage is kept for the next request; an error left by an earlier append is cleared along
  // with the counts.
  buffer->length = buffer->position = 0;
  buffer->error = 0;
  return noErr;
}

// The sign of `n` tells the receiver what is wanted: 10 asks for exactly 10 bytes, -32767 for what
// has come, up to that many. On return `n` is the count received. `*got` never exceeds `want` and
// is 0 on error.
OSErr ReceiveWebBytes(WebTaskFields& web, SInt32 want, bool exact, SInt32* got) {
  if (SInt32(web.scratch.size()) < want) web.scratch.resize(size_t(want));
  SInt32 n = exact ? want : -want;
  const auto receive = CurrentWebRequestHooks().receive;
  OSErr err = receive != nullptr
                  ? receive(web.connection, web.scratch.data(), &n)
                  : ReceiveStreamData(web.connection, web.scratch.data(), &n, web.component);
  if (err == kReceiveNothingNew) err = noErr;
  // Success without bytes would keep the callers' loops turning, so it becomes an error. A 1024
  // that brought nothing ends here too, having just been made noErr.
  if (err == noErr && n <= 0) err = kWebReadEnded;
  *got = err == noErr ? std::min(n, want) : 0;
  return err;
}

OSErr EndWebRead(WebTaskFields& web, OSErr err) {
  web.lastWebError = err;
  return err;
}

constexpr std::string_view kRequestHeadEnd = "\r\n\r\n";

// Just past the empty line that ends a request head, searched from `from`;
// npos while it has not come. A bare LF ends a line as CR LF does. A lone CR
// ends the head where it stands, for the parse to refuse at once rather
// than wait for an empty line that never comes.
size_t FindRequestHeadEnd(std::string_view have, size_t from) {
  for (size_t i = from; i < have.size(); ++i) {
    if (have[i] == '\r') {
      // The LF of this CR may come with the next receive, so the line end cannot be judged yet.
      if (i + 1 >= have.size()) return have.npos;
      if (have[i + 1] != '\n') return i + 1;
    } else if (have[i] == '\n') {
      // Two shapes end the head at an LF: "a\n\n" gives 3 and "a\n\r\n" gives 4.
      if (i + 1 < have.size() && have[i + 1] == '\n') return i + 2;
      if (i + 2 < have.size() && have[i + 1] == '\r' && have[i + 2] == '\n') return i + 3;
    }
  }
  return have.npos;
}

SInt32 WebHeadLimit() { return std::min(kMaxRequestHead, CurrentWebRequestSettings().maxRequest); }

// Appends, searches and only then receives, so a pipelined request already whole in `carried` is
// returned without touching the network.
OSErr ReadWebHead(WebTaskFields& web, std::string_view terminator) {
  const SInt32 limit = WebHeadLimit();
  HandleBuffer& buffer = web.request;
  std::string pending = std::move(web.carried);
  web.carried.clear();
  SInt32 scanned = 0;
  for (;;) {
    if (!pending.empty()) {
      if (PutBufferBytes(&buffer, pending.data(), SInt32(pending.size())) != noErr)
        return EndWebRead(web, memFullErr);
      pending.clear();
    }
    const std::string_view have(reinterpret_cast<const char*>(LockBufferData(&buffer)),
                                size_t(GetBufferLength(&buffer)));
    // Backs up one byte less than the terminator, which may straddle two receives: with 41 bytes
    // scanned and a 4-byte terminator the search resumes at 38.
    const size_t from = size_t(std::max<SInt32>(0, scanned - SInt32(terminator.size()) + 1));
    size_t end = have.npos;
    if (terminator == kRequestHeadEnd) {
      end = FindRequestHeadEnd(have, from);
    } else {
      const size_t at = terminator.empty() ? 0 : have.find(terminator, from);
      if (at != have.npos) end = at + terminator.size();
    }
    if (end != have.npos) {
      // Receives never ask past the limit, so only carried bytes can put the end beyond it.
      if (SInt32(end) > limit) return EndWebRead(web, kWebReadEnded);
      web.carried.assign(have.substr(end));
      buffer.length = SInt32(end);
      return EndWebRead(web, noErr);
    }
    scanned = SInt32(have.size());
    if (scanned >= limit) return EndWebRead(web, kWebReadEnded);
    SInt32 got = 0;
    const OSErr err = ReceiveWebBytes(web, std::min(kHeadReceive, limit - scanned), false, &got);
    if (err != noErr) return EndWebRead(web, err);
    pending.assign(reinterpret_cast<const char*>(web.scratch.data()), size_t(got));
  }
}

OSErr ReadWebBodyExactly(WebTaskFields& web, SInt32 length) {
  const WebRequestSettings& settings = CurrentWebRequestSettings();
  if (length > std::min(settings.maxRequest, settings.maxBody))
    return EndWebRead(web, kWebReadEnded);
  HandleBuffer& buffer = web.request;
  // Takes no more than the body from the carried bytes; what lies past it belongs to the next
  // request and stays.
  const SInt32 carried = std::min(length, SInt32(web.carried.size()));
  if (carried > 0) {
    if (PutBufferBytes(&buffer, web.carried.data(), carried) != noErr)
      return EndWebRead(web, memFullErr);
    web.carried.erase(0, size_t(carried));
  }
  while (GetBufferLength(&buffer) < length) {
    SInt32 got = 0;
    // Asking for no more than is missing keeps the following request out of the buffer: 10000
    // bytes take receives of 4095, 4095 and 1810.
    const OSErr err =
        ReceiveWebBytes(web, std::min(kBodyReceive, length - GetBufferLength(&buffer)), true, &got);
    if (err != noErr) return EndWebRead(web, err);
    if (PutBufferBytes(&buffer, web.scratch.data(), got) != noErr)
      return EndWebRead(web, memFullErr);
  }
  if (web.context != nullptr) web.context->NoteBodyRead();
  return EndWebRead(web, noErr);
}

}  // namespace

WebTaskFields::WebTaskFields() = default;

WebTaskFields::~WebTaskFields() {
  // A web process ended while it held a session gives it back: nobody waits
  // for a holder that is gone, and the session never reads its request.
  ReleaseSessionsHeldBy(this);
  delete context;
  DisposeHandleBuffer(&request);
  DisposeHandleBuffer(&reply);
  FreeWebFieldHandle(&pendingPage);
  FreeWebFieldHandle(&pendingText);
  FreeWebFieldHandle(&redirect);
  FreeWebFieldHandle(&pendingError);
}

WebTaskFields* WebFieldsOf(shell::taskuser* process) {
  if (process == nullptr) return nullptr;
  if (process->webServer == nullptr) process->webServer = new WebTaskFields;
  return static_cast<WebTaskFields*>(process->webServer);
}

WebTaskFields* CurrentWebFields() { return WebFieldsOf(shell::CurrentProcessRecord()); }

void ReleaseWebFields(shell::taskuser* process) {
  if (process == nullptr || process->webServer == nullptr) return;
  delete static_cast<WebTaskFields*>(process->webServer);
  process->webServer = nullptr;
}

VWebContext& PrepareWebContext(WebTaskFields& web) {
  if (web.context == nullptr) {
    web.context = new VWebContext;
    if (web.component != 0)
      (void)SetStreamTimeout(web.connection, CurrentWebRequestSettings().keepAliveTimeout);
  } else {
    web.context->Reset();
  }
  if (web.connectionRequests >= 0) {
    // The count handed over is applied once, after any Reset; from then on the context's own count
    // runs on.
    web.context->SetRequestCount(web.connectionRequests);
    web.connectionRequests = -1;
  }
  return *web.context;
}

OSErr ReadWebRequest(WebTaskFields& web, ConstStr255Param terminator, SInt32 length) {
  if (EmptyWebRequestBuffer(&web.request) != noErr) return EndWebRead(web, memFullErr);
  if (length == -1)
    return ReadWebHead(
        web, std::string_view(reinterpret_cast<const char*>(terminator + 1), terminator[0]));
  // Negative lengths other than -1 read as an empty body, which succeeds without a receive.
  return ReadWebBodyExactly(web, length < 0 ? 0 : length);
}

// Error 1 alone is not enough, as a receive of no bytes gives it too; the filled buffer tells the
// two apart. Ask before the next read empties the buffer or 'rmax' changes.
bool WebHeadPastLimit(WebTaskFields& web) {
  return web.lastWebError == kWebReadEnded && GetBufferLength(&web.request) >= WebHeadLimit();
}

bool KeepConnectionAlive(const WebTaskFields& web) {
  const VWebContext* context = web.context;
  // A method's reply keeps the connection as any other when its head gives
  // its length; only one the method wrote itself ends it.
  return context != nullptr && CurrentWebRequestSettings().keepAlive && web.lastWebError == 0 &&
         (web.methodRan == 0 || !context->rawReplyWritten) && web.nonContextual != 0 &&
         context->KeepAliveAsked() && context->GetRequestCount() <= KeepAliveRequestLimit();
}

bool CredentialsRefusedOnPlainConnection(WebTaskFields& web) {
  if (!CurrentWebRequestSettings().credentialsOverTls || web.context == nullptr) return false;
  if (!web.context->HasCredentials()) return false;
  // The unsigned cast makes the shift yield the plain top byte, 0 to 255, even for addresses that
  // are negative as SInt32.
  const bool loopback = (UInt32(web.clientAddress) >> 24) == 127;
  return !loopback && !web.context->IsSecure(web);
}

}  // namespace server
