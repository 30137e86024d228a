/*
 * Routes each client request to a handler and gives handlers bounded access to the request's body.
 * One static state holds the handler table, the statistics and the pre-login flag; the setters and
 * LoadRequestDispatcherSettings fill it, and DispatchClientRequest reads it for the request in the
 * running process's record. A handler decodes its fields through RequestBodyReader, whose first
 * failed read makes the later ones fail, so it can chain reads and answer RefuseShortBody once.
 */
#include "server/clients/RequestDispatcher.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/txn/Transactions.h"
#include "framework/system/HandleBuffer.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/NetComponentHost.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/Progress.h"
#include "shell/SchedulerAccounting.h"
#include "shell/ServerSettings.h"

namespace server {

namespace {

// Also sizes the handler table: 202 slots, so a code is its own index and slot 0 stays empty.
constexpr SInt16 kHighestRequestCode = 201;

struct DispatcherState {
  std::array<ClientRequestHandler, kHighestRequestCode + 1> handlers{};
  RequestStatistics statistics;
  bool closedPreLogin = false;
};

DispatcherState& Dispatcher() {
  static DispatcherState state;
  return state;
}

// What a peer may ask before it logs in. A client workstation loads the
// structure and its plug-in caches before its log-in, so those codes stay
// open; taking editing locks (42) and renaming structure resources (170)
// need a log-in.
constexpr SInt16 kOpenPreLoginCodes[] = {1,   24,  30,  32,  34,  41,  44,  56,  60,
                                         61,  63,  72,  73,  74,  78,  117, 121, 143,
                                         144, 168, 169, 192, 193, 194, 195, 196, 201};
// Only what a log-in itself needs.
constexpr SInt16 kClosedPreLoginCodes[] = {1, 34, 41, 44, 61, 72, 73, 74, 78, 192, 193, 195, 196};

template <size_t N>
bool DispatcherListHolds(const SInt16 (&codes)[N], SInt16 code) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

void CountRequestForStatistics() {
  RequestStatistics& stats = Dispatcher().statistics;
  if (!shell::TimingStatsEnabled()) {
    stats.periodOpen = false;
    return;
  }
  const UInt32 now = ::TickCount();
  // A changed generation restarts the period too, which catches a switch that went off and on with
  // no request in between to clear periodOpen.
  if (!stats.periodOpen || stats.periodGeneration != shell::TimingStatsGeneration()) {
    stats.periodOpen = true;
    stats.periodGeneration = shell::TimingStatsGeneration();
    stats.periodRequests = 0;
    stats.periodStartTick = now;
    stats.periodBaseBytesSent = NetBytesSent();
    stats.periodBaseBytesReceived = NetBytesReceived();
  }
  // Counted before the period check, so the request that closes a period belongs to it and not to
  // the next.
  ++stats.periodRequests;
  const SInt32 elapsed = SInt32(now - stats.periodStartTick);
  // The unsigned subtraction survives a wrap of the tick count, and widening before abs keeps the
  // lowest SInt32 from overflowing. 180 ticks keep the period open and 181 close it; so does a
  // clock that went back by more than 180.
  if (UInt32(std::abs(SInt64(elapsed))) <= kRequestStatisticsPeriodTicks) return;
  const SInt64 sent = NetBytesSent();
  const SInt64 received = NetBytesReceived();
  stats.lastPeriodBytesSent = SInt32(sent - stats.periodBaseBytesSent);
  stats.lastPeriodBytesReceived = SInt32(received - stats.periodBaseBytesReceived);
  stats.periodBaseBytesSent = sent;
  stats.periodBaseBytesReceived = received;
  stats.lastPeriodRequests = stats.periodRequests;
  stats.periodRequests = 0;
  stats.periodStartTick = now;
}

}  // namespace

void SetClientRequestHandler(SInt16 code, ClientRequestHandler handler) {
  if (code < 1 || code > kHighestRequestCode) {
    platform::Logf(platform::LogLevel::kError, "no request code %d to serve", code);
    return;
  }
  Dispatcher().handlers[size_t(code)] = handler;
}

ClientRequestHandler GetClientRequestHandler(SInt16 code) {
  if (code < 1 || code > kHighestRequestCode) return nullptr;
  return Dispatcher().handlers[size_t(code)];
}

void ClearClientRequestHandlers() { Dispatcher().handlers.fill(nullptr); }

bool IsPreLoginCode(SInt16 code) {
  return Dispatcher().closedPreLogin ? DispatcherListHolds(kClosedPreLoginCodes, code)
                                     : DispatcherListHolds(kOpenPreLoginCodes, code);
}

void LoadRequestDispatcherSettings() {
  shell::RegisterServerSettingKey(
      kClosedPreLoginSetting,
      "yes: before a log-in only the requests a log-in needs are served, so client workstations "
      "cannot load the structure (default no)");
  std::string text;
  // Only the exact text "yes" closes the set; other text leaves it open, and so does a false
  // return from the lookup.
  Dispatcher().closedPreLogin =
      shell::GetServerSetting(kClosedPreLoginSetting, &text) && text == "yes";
}

bool ClosedPreLogin() { return Dispatcher().closedPreLogin; }

RequestStatistics& CurrentRequestStatistics() { return Dispatcher().statistics; }

// Assigns in place, so a reference from CurrentRequestStatistics stays valid and sees the zeroed
// values.
void ResetRequestDispatcher() { Dispatcher() = DispatcherState{}; }

void DispatchClientRequest() {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return;
  // Requests of every other process wait while one holds the server
  // exclusively; its own later requests pass.
  const SInt16 me = EngineProcessNumber();
  for (;;) {
    // Read again on each turn, because the holder can change while this process yields.
    const SInt16 holder = TransactionGates().exclusiveProcess;
    if (holder == 0 || holder == me) break;
    shell::YieldProcess();
  }

  // Set only after the wait, as are the counts below, so a waiting request is neither in progress
  // nor counted.
  self->requestInProgress = 1;
  shell::LanguageErrorCode() = 0;
  ClearEngineError();
  // A stop answered at the end of the last request's operation was for
  // that request alone.
  shell::InterruptFlag = 0;
  ++Dispatcher().statistics.totalRequests;
  ++self->requestCount;
  CountRequestForStatistics();

  const SInt16 code = self->requestCode;
  ClientRequestHandler handler = GetClientRequestHandler(code);
  // Dropping the handler sends a refused code down the same path as an unserved one: without a
  // token, 2 ends up null even when it has a handler, while 61 keeps its own.
  if (self->securityToken == nullptr && !IsPreLoginCode(code)) handler = nullptr;
  if (handler != nullptr) {
    handler();
  } else {
    // A refused code and a code nobody serves get the same answer, so a
    // peer cannot tell which codes exist before it logs in.
    SendClientReply(nullptr, -1, 0);
  }
  // The handler may have ended the connection (request 1) but the context
  // stays the running process's until it ends.
  self->requestInProgress = 0;
}

// ---- RequestBodyReader ----

RequestBodyReader::RequestBodyReader() {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr || self->requestBody == nullptr || *self->requestBody == nullptr ||
      self->requestLength <= 0)
    return;
  // The address is taken out of the handle once, so the reader must not be used after the body is
  // resized or disposed.
  data_ = reinterpret_cast<const UInt8*>(*self->requestBody);
  length_ = self->requestLength;
}

HandleBuffer RequestBodyBuffer() {
  HandleBuffer buffer;
  const shell::taskuser* self = shell::CurrentProcessRecord();
  Handle body = self != nullptr && self->requestLength > 0 ? self->requestBody : nullptr;
  if (body == nullptr) {
    AttachHandleBuffer(&buffer, 0, nullptr);
    return buffer;
  }
  // The smaller of the two lengths bounds the view: 100 stated for a 60-byte handle gives 60.
  AttachHandleBufferLength(&buffer, 0, body,
                           std::min<SInt32>(self->requestLength, SInt32(GetHandleSize(body))));
  return buffer;
}

RequestBodyReader::RequestBodyReader(const UInt8* data, SInt32 length)
    : data_(data), length_(data != nullptr && length > 0 ? length : 0) {}

bool RequestBodyReader::ReadBytes(void* out, SInt32 n) {
  // An assignment, not a comparison: it marks the reader failed and returns false, before the
  // output or the offset is touched.
  if (!Has(n)) return ok_ = false;
  // An empty body may have null data, and memcpy must not get a null pointer even for zero bytes.
  if (n > 0) std::memcpy(out, data_ + offset_, size_t(n));
  offset_ += n;
  return true;
}

bool RequestBodyReader::ReadInt8(SInt8* value) {
  UInt8 byte = 0;
  if (!ReadBytes(&byte, 1)) return false;
  *value = SInt8(byte);
  return true;
}

bool RequestBodyReader::ReadUInt8(UInt8* value) { return ReadBytes(value, 1); }

bool RequestBodyReader::ReadInt16(SInt16* value) {
  UInt8 bytes[2];
  if (!ReadBytes(bytes, 2)) return false;
  *value = SInt16(platform::ReadBE16(bytes));
  return true;
}

bool RequestBodyReader::ReadInt32(SInt32* value) {
  UInt32 word = 0;
  if (!ReadUInt32(&word)) return false;
  *value = SInt32(word);
  return true;
}

bool RequestBodyReader::ReadUInt32(UInt32* value) {
  UInt8 bytes[4];
  if (!ReadBytes(bytes, 4)) return false;
  *value = platform::ReadBE32(bytes);
  return true;
}

bool RequestBodyReader::ReadPascalField(unsigned char* out, SInt32 fieldBytes) {
  if (fieldBytes < 1 || !Has(fieldBytes)) return ok_ = false;
  std::memcpy(out, data_ + offset_, size_t(fieldBytes));
  // A length byte that claims more than the field holds is cut to the field.
  out[0] = UInt8(std::min<SInt32>(out[0], fieldBytes - 1));
  // Moves over the whole field whatever the string's length, so the next field is read from its
  // right place.
  offset_ += fieldBytes;
  return true;
}

bool RequestBodyReader::Skip(SInt32 n) {
  if (!Has(n)) return ok_ = false;
  offset_ += n;
  return true;
}

bool RequestBodyReader::Seek(SInt32 offset) {
  // An offset equal to the length is allowed and leaves nothing to read. A failed reader cannot be
  // revived by going back.
  if (!ok_ || offset < 0 || offset > length_) return ok_ = false;
  offset_ = offset;
  return true;
}

void RefuseShortBody() { SendClientReply(nullptr, 0, kShortBodyError); }

}  // namespace server
