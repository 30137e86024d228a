/*
 * Carries one client connection from its start to its close on a process of its own. The entry
 * asks the database's connection method, answers with a status word, and on acceptance loops over
 * requests until the connection is marked lost. Each pass reads a header, takes the body into a
 * handle kept in the process context, dispatches, and frees what the context still holds. Code,
 * length, body and mask travel through that context rather than through arguments, so a pass must
 * fill it before dispatching and clear it afterwards. The body caps are one shared object, read
 * from the settings.
 */
#include "server/clients/ClientProcess.h"

#include <charconv>
#include <string>

#include "debugger/LineBreaks.h"
#include "engine/structure/SecurityManager.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestDispatcher.h"
#include "server/clients/RequestLogger.h"
#include "server/clients/SemaphoreRequests.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessEnding.h"
#include "shell/ProcessTable.h"
#include "shell/ServerSettings.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

constexpr SInt32 kRequestHeaderBytes = 6;

// The bytes are joined unsigned and then read as signed: FF F4 gives 65524, which becomes -12.
SInt16 HeaderCode(const UInt8* h) { return SInt16(UInt16(h[0] << 8 | h[1])); }
// Each byte is widened to UInt32 first, so a top byte of 0x80 or more is not shifted into the sign
// of an int. Such a length comes out negative, and the request loop then reads no body for it.
SInt32 HeaderLength(const UInt8* h) {
  return SInt32(UInt32(h[2]) << 24 | UInt32(h[3]) << 16 | UInt32(h[4]) << 8 | UInt32(h[5]));
}

// The connection method of `slot`; a database without one accepts (0).
SInt32 RunClientConnectionMethod(SInt16 slot, const shell::taskuser& self) {
  auto run = CurrentClientServerHooks().runConnectionMethod;
  if (run == nullptr) return 0;
  return run(slot, self.connectionWord, self.connectionRef, GetNetComponentKey(self.clientNumber));
}

void ReadBodyCapSetting(const char* key, SInt32* cap) {
  std::string text;
  if (!shell::GetServerSetting(key, &text)) return;
  SInt64 value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "4096k" parses as 4096 but stops before the k, so it is
  // refused. Parsing into 64 bits lets 2147483648 reach the range test.
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 0x7FFFFFFF) {
    platform::Logf(platform::LogLevel::kWarning,
                   "setting %s: \"%s\" is not a byte count from 0 to 2147483647; kept %d", key,
                   text.c_str(), int(*cap));
    return;
  }
  *cap = SInt32(value);
}

// Receives the body of the current request into a handle of its own,
// unmasked. A body past the cap for the process's state, or one that cannot
// be allocated, is answered with the memory error and dropped off the
// connection unread, so that the next header is read in step. False when
// the request must not be dispatched.
bool ReceiveRequestBody(shell::taskuser* self, OSErr* err) {
  const SInt32 length = self->requestLength;
  const ClientBodyCaps& caps = CurrentClientBodyCaps();
  const SInt32 cap = self->securityToken != nullptr ? caps.loggedIn : caps.preLogin;
  Handle body = length <= cap ? AllocHandleQuiet(length) : nullptr;
  if (body == nullptr) {
    // Past the cap nothing was allocated, so LastFileError could be left from earlier work; the
    // length is tested first and memFullErr answers.
    const OSErr memErr =
        length <= cap && LastFileError() != noErr ? LastFileError() : OSErr(memFullErr);
    SendClientReply(nullptr, 0, memErr);
    if (!self->connectionLost)
      *err = ReceiveClientDataDiscarded(self->connectionRef, length, self->clientNumber);
    return false;
  }
  // Stored before the receive, so the request loop frees the handle even when the receive fails.
  self->requestBody = body;
  // The receive writes through the bare pointer, so the block must not move until it has ended.
  HLock(body);
  *err = ReceiveClientData(self->connectionRef, *body, length, self->clientNumber);
  HUnlock(body);
  if (*err == noErr && self->connectionMask != 0)
    XorMaskBuffer(*body, length, self->connectionMask);
  return *err == noErr;
}

// Dispatches the current request, with its request-log line when the log
// is open.
void ServeCurrentRequest(shell::taskuser* self) {
  self->nextReadTimeout = 0;
  if (!RequestLogIsOpen()) {
    DispatchClientRequest();
    return;
  }
  self->requestBytesSent = 0;
  const UInt64 start = platform::UpTimeMicroseconds();
  DispatchClientRequest();
  const UInt64 elapsed = platform::UpTimeMicroseconds() - start;
  // The dispatch may have ended the context's request; these were read
  // before it.
  LogClientRequest(*self, self->requestCode, self->requestLength > 0 ? self->requestLength : 0,
                   self->requestBytesSent, SInt64(elapsed));
}

// Only connectionLost ends the loop. A failed receive skips the dispatch and is recorded, and the
// loop condition is then tested again.
void ServeClientRequests(shell::taskuser* self) {
  while (!self->connectionLost) {
    UInt8 header[kRequestHeaderBytes];
    OSErr err =
        ReceiveClientData(self->connectionRef, header, kRequestHeaderBytes, self->clientNumber);
    if (err == noErr) {
      LastClientRequestTick = ::TickCount();
      self->requestCode = HeaderCode(header);
      self->requestLength = HeaderLength(header);
      self->requestBody = nullptr;
      bool dispatch = true;
      if (self->requestLength > 0) dispatch = ReceiveRequestBody(self, &err);
      // Both tests are needed: a refused body that was skipped without trouble leaves err at noErr
      // but must not be dispatched.
      if (dispatch && err == noErr) ServeCurrentRequest(self);
    }
    if (err != noErr) LastNetworkError = err;
    // Read again after the dispatch: if the field is null by then, nothing is freed here.
    if (self->requestBody != nullptr) {
      DisposeHandle(self->requestBody);
      self->requestBody = nullptr;
    }
    self->requestCode = 0;
    // A debugger window a request's method left open goes before the next
    // request is read.
    debugger::DismissDebugWindow();
  }
}

}  // namespace

ClientBodyCaps& CurrentClientBodyCaps() {
  static ClientBodyCaps caps;
  return caps;
}

void LoadClientBodyCapSettings() {
  shell::RegisterServerSettingKey(kPreLoginBodyCapSetting,
                                  "largest request body a client sends before it has logged in, "
                                  "in bytes (default 4096)");
  shell::RegisterServerSettingKey(kLoggedInBodyCapSetting,
                                  "largest request body of a logged-in client, in bytes (default "
                                  "67108864)");
  ClientBodyCaps& caps = CurrentClientBodyCaps();
  // Back to the defaults first, so a second load does not keep the cap of a setting that has since
  // gone.
  caps = ClientBodyCaps{};
  ReadBodyCapSetting(kPreLoginBodyCapSetting, &caps.preLogin);
  ReadBodyCapSetting(kLoggedInBodyCapSetting, &caps.loggedIn);
}

void ClientConnectionProcess() {
  // Back to the listener, which made the context with the connection's
  // component, connection and node and waits for this first yield.
  shell::ClearWaitForStart();
  shell::YieldProcess();
  LastClientStartTick = ::TickCount();
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return;
  self->countedClientProcess = 1;
  JoinClientGroup();
  self->clientAddress = GetClientIPAddress(self->connectionRef);

  // Cleared so that the connection method does not start with an error left in the process
  // globals.
  platform::gProcessGlobals.languageError = 0;
  self->connectionAccepted =
      RunClientConnectionMethod(kConnectionOpenMethodSlot, *self) == 0 ? 1 : 0;
  if (!self->connectionAccepted) {
    LeaveClientGroup();
    // The status goes out high byte first: -12 is sent as FF F4.
    static const UInt8 kRefused[2] = {UInt8(UInt16(kConnectionRefusedStatus) >> 8),
                                      UInt8(kConnectionRefusedStatus)};
    LastNetworkError = SendClientData(self->connectionRef, kRefused, 2, self->clientNumber);
    // The delay takes hold at the yield below; the connection is closed only after it, about five
    // seconds at 60 ticks a second.
    shell::DelayProcess(shell::GetCurrentProcessNumber(), kRefusedConnectionPauseTicks);
    shell::YieldProcess();
  } else {
    // The plug-ins another connection of this machine was given hold for
    // this one too.
    TakeGroupPluginList(self);
    SignalServerActivity(0);
    static const UInt8 kAccepted[2] = {0, 0};
    LastNetworkError = SendClientData(self->connectionRef, kAccepted, 2, self->clientNumber);

    self->connectionStartTick = ::TickCount();
    self->requestInProgress = 0;
    self->requestCode = 0;
    self->requestBody = nullptr;
    self->requestLength = 0;
    self->shownNode = self->connectionWord;
    // The client starts logged out, whatever the listener held.
    if (VSecurityManager::CurrentProcessToken() != nullptr) SecurityManager().Logout();
    // Serving starts with no error on record, whatever the status word's send or the log-out left.
    LastNetworkError = 0;
    ServeClientRequests(self);

    platform::gProcessGlobals.languageError = 0;
    (void)RunClientConnectionMethod(kConnectionCloseMethodSlot, *self);
    if (LeaveClientGroup()) self->shownNode = kGroupGoneNode;
    SignalServerActivity(0);
  }
  // Accepted and refused connections both end here. The close comes before EndProcess because it
  // still needs the context's connection and component.
  LastFileError() = CloseClientConnection(self->connectionRef, self->clientNumber);
  shell::EndProcess(self->slot);
  shell::ExitCurrentProcess();
}

void CloseConnectionOfProcess(shell::taskuser* ctx) {
  if (ctx == nullptr || ctx->clientNumber <= 0) return;
  // ctx is not used after this call, since its process may have ended while the close waited.
  IgnoreError(CloseClientConnection(ctx->connectionRef, ctx->clientNumber),
              "the process ends whatever the close answers");
}

void XorMaskBuffer(void* buffer, SInt32 length, UInt32 mask) {
  const SInt32 words = length / 4;
  if (words <= 0 || mask == 0) return;
  // Split high byte first, so the result does not depend on the host's byte order or the buffer's
  // alignment. With mask 0x01020304 and length 10, two words are masked and bytes 8 and 9 stay
  // plain.
  const UInt8 m[4] = {UInt8(mask >> 24), UInt8(mask >> 16), UInt8(mask >> 8), UInt8(mask)};
  auto* p = static_cast<UInt8*>(buffer);
  for (SInt32 w = 0; w < words; ++w, p += 4) {
    p[0] ^= m[0];
    p[1] ^= m[1];
    p[2] ^= m[2];
    p[3] ^= m[3];
  }
}

OSErr ReceiveFromClient(void* buffer, SInt32 length) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return LastNetworkError = kNetErrFailed;
  LastNetworkError = ReceiveClientData(self->connectionRef, buffer, length, self->clientNumber);
  return LastNetworkError;
}

OSErr SendToClient(const void* buffer, SInt32 length) {
  const shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return LastNetworkError = kNetErrFailed;
  // This leaves LastNetworkError as it was.
  if (self->apiConnection) return noErr;
  LastNetworkError = SendClientData(self->connectionRef, buffer, length, self->clientNumber);
  return LastNetworkError;
}

// Keeps one serial per slot, with 0 for a slot not seen yet. Slot 3 with serial 7 answers true,
// then false; once serial 9 runs in slot 3 it answers true again.
bool OncePerConnection::First(const shell::taskuser& process) {
  const size_t slot = size_t(process.slot);
  if (slot >= seen_.size()) seen_.resize(slot + 1, 0);
  if (seen_[slot] == process.creationSerial) return false;
  seen_[slot] = process.creationSerial;
  return true;
}

}  // namespace server
