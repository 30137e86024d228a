/*
 * Serves the requests with which a client connection logs in, gets its mask, closes, or trades
 * messages with other registered clients. InstallLoginRequests ties request numbers to handlers,
 * and the handlers that take a body refuse one shorter than its layout. Both log-in requests run
 * through ServeLogin, where CheckClientLogin decides the result and sets the process's token
 * before the reply is built. Failed checks live in one table shared by all processes, so failures
 * on one connection delay later checks from the same address. ReadLoginStartupValues has to run
 * first if request 196 is to answer real start-up values.
 */
#include "server/clients/ClientLogin.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "language/core/LangValue.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Script.h"
#include "server/clients/ClientRegistry.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestDispatcher.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace server {

namespace {

// 'PRQ7' 0: byte 3 bit 0x20 refuses API connections; the int16 at 66 is
// the access group whose members may connect through the API.
constexpr UInt8 kRefuseApiConnectionsBit = 0x20;
// Reading the group needs a resource of at least 68 bytes; ApiAccessGroup answers 0 for a shorter
// one.
constexpr SInt32 kApiAccessGroupOffset = 66;

// One count of failures, found by address and key together. The tick of the last failure serves
// twice: it lets an old count lapse and it picks the record to replace when the table is full.
struct FailedChecksOfAddress {
  SInt32 address = 0;
  std::string key;  // LoginCheckKey or PasswordCheckKey
  UInt16 failures = 0;
  UInt32 lastFailureTick = 0;
};

struct ClientLoginState {
  SInt32 startupValues[3] = {};
  // Length-prefixed: byte 0 holds the count and at most 31 characters follow, so the array can be
  // copied as it stands into the last 32 bytes of the long answer.
  unsigned char startupText[32] = {0};
  std::vector<FailedChecksOfAddress> failedChecks;  // at most kFailedCheckAddresses
  // The process whose API connection must end after its log-in's reply
  // (CheckClientLogin may wait, so the mark names its process).
  SInt16 closeAfterReply = 0;
};

ClientLoginState& LoginState() {
  static ClientLoginState state;
  return state;
}

// The running process's request body and its length (0 without one).
const UInt8* LoginRequestBody(SInt32* length) {
  // The length is the smaller of what the process recorded and what the handle really holds, so
  // callers can trust it as a bound for reading. The pointer goes straight into the handle's
  // block, so it must not be kept across anything that can move or replace that block.
  shell::taskuser* self = shell::CurrentProcessRecord();
  *length = 0;
  if (self == nullptr || self->requestBody == nullptr || self->requestLength <= 0) return nullptr;
  *length = std::min<SInt32>(self->requestLength, SInt32(GetHandleSize(self->requestBody)));
  return reinterpret_cast<const UInt8*>(*self->requestBody);
}

// A 32-byte length-prefixed field of the body, cut to `most` characters.
void CopyLoginField(const UInt8* field, unsigned char* out, UInt8 most) {
  // The length byte comes from the client and may claim up to 255. With `most` at 31, a claim of
  // 200 copies 31 characters, which with the length byte just fills the 32 bytes. Clearing first
  // leaves zeros behind a short name.
  const UInt8 length = std::min(field[0], most);
  std::memset(out, 0, 32);
  out[0] = length;
  std::memcpy(out + 1, field + 1, length);
}

bool IsHandshakeName(const unsigned char* name) {
  // The length byte is compared along with the three characters, so a longer name that merely
  // starts with them does not match. Letter case counts here, unlike in LoginCheckKey.
  return std::memcmp(name, kHandshakeUserName, size_t(kHandshakeUserName[0]) + 1) == 0;
}

Handle StructurePrefs() { return GetLoadedPseudoResource('PRQ7', 0); }

bool ApiConnectionsRefused() {
  Handle prefs = StructurePrefs();
  // The size is checked before the byte is read; a missing or too short resource counts as not
  // refusing.
  return prefs != nullptr && GetHandleSize(prefs) > kPrOptions3 &&
         (UInt8((*prefs)[kPrOptions3]) & kRefuseApiConnectionsBit) != 0;
}

SInt16 ApiAccessGroup() {
  Handle prefs = StructurePrefs();
  if (prefs == nullptr || GetHandleSize(prefs) < kApiAccessGroupOffset + 2) return 0;
  return SInt16(platform::ReadBE16(*prefs + kApiAccessGroupOffset));
}

// The failure record of an address and key, made when `make` (the oldest
// record goes when the table is full); null for the unknown address 0.
FailedChecksOfAddress* FailedChecksOf(SInt32 address, const std::string& key, bool make) {
  // The returned pointer goes into the table's vector, so it holds only until the next record is
  // added or erased.
  if (address == 0) return nullptr;
  auto& table = LoginState().failedChecks;
  const UInt32 now = TickCount();
  for (FailedChecksOfAddress& entry : table) {
    if (entry.address != address || entry.key != key) continue;
    // Unsigned subtraction gives the right age even after the tick counter has wrapped. A lapsed
    // record stays in the table with its count at 0, so the next failure starts again from 1.
    if (now - entry.lastFailureTick > kFailedCheckMemoryTicks) entry.failures = 0;
    return &entry;
  }
  if (!make) return nullptr;
  if (table.size() >= kFailedCheckAddresses) {
    // The comparison is by age, not by raw tick, so the largest element is the record with the
    // longest time since its last failure, also across a wrap of the counter.
    auto oldest = std::max_element(table.begin(), table.end(), [now](const auto& a, const auto& b) {
      return now - a.lastFailureTick < now - b.lastFailureTick;
    });
    *oldest = FailedChecksOfAddress{address, key, 0, now};
    return &*oldest;
  }
  table.push_back(FailedChecksOfAddress{address, key, 0, now});
  return &table.back();
}

UInt32 NewConnectionMask() {
  // Random answers 16-bit signed values, so the product fits in 32 bits. ORing in the constant
  // keeps the mask from ever being 0, the value that stands for an unmasked connection.
  const SInt32 product = SInt32(Random()) * SInt32(Random());
  return UInt32(product) | kMaskConstant;
}

void ServeLogin(SInt32 answerBytes) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  SInt32 length = 0;
  LoginRequestBody(&length);
  if (self == nullptr || length < kLoginBodyBytes) {
    RefuseShortBody();
    return;
  }
  unsigned char userName[32] = {0};
  const SInt16 result = CheckClientLogin(userName);
  // The mark is compared with this process's number because another process may have set it while
  // this one waited in CheckClientLogin.
  const bool close = LoginState().closeAfterReply == shell::GetCurrentProcessNumber();
  if (close) LoginState().closeAfterReply = 0;
  // An ordinary log-in gets no data even when it succeeds; the bytes below go out only for the
  // handshake name. The connection is marked lost after the reply is sent, so the client still
  // receives its result.
  if (result != 0 || !IsHandshakeName(userName)) {
    SendClientReply(nullptr, 0, result);
    if (close) self->connectionLost = 1;
    return;
  }

  UInt8 answer[kLongHandshakeAnswerBytes] = {};
  // A connection that the network component already encrypts gets mask 0 and is not masked a
  // second time.
  const UInt32 mask =
      NetConnectionEncrypts(self->clientNumber, self->connectionRef) ? 0 : NewConnectionMask();
  platform::WriteBE16(answer, 0);
  platform::WriteBE32(answer + 2, shell::kApplicationVersionWord);
  platform::WriteBE32(answer + 6, shell::kApplicationVersionWord);
  platform::WriteBE32(answer + 10, mask);
  answer[14] = CodeRunnerActive() ? 1 : 0;
  const ScriptCode script = GetSystemScript();
  // The field is a single byte, so a script code outside 0 to 255 is answered as 0.
  answer[15] = script >= 0 && script <= 255 ? UInt8(script) : 0;
  if (answerBytes == kLongHandshakeAnswerBytes) {
    const ClientLoginState& state = LoginState();
    for (int i = 0; i < 3; ++i)
      platform::WriteBE32(answer + 16 + 4 * i, UInt32(state.startupValues[i]));
    std::memcpy(answer + 28, state.startupText, 32);
  }
  // The answer goes out in the clear, whatever mask the connection had.
  self->connectionMask = 0;
  SendClientReply(answer, answerBytes, 0);
  // The new mask takes effect after the reply, because the client learns it from that very reply.
  self->connectionMask = mask;
}

}  // namespace

void ServeCloseRequest() {
  SendClientReply(nullptr, 0, 0);
  if (shell::taskuser* self = shell::CurrentProcessRecord()) self->connectionLost = 1;
}

void ServeLoginRequest() { ServeLogin(kHandshakeAnswerBytes); }
void ServeLoginRequestLong() { ServeLogin(kLongHandshakeAnswerBytes); }

SInt16 CheckClientLogin(unsigned char* userName) {
  std::memset(userName, 0, 32);
  shell::taskuser* self = shell::CurrentProcessRecord();
  SInt32 length = 0;
  const UInt8* body = LoginRequestBody(&length);
  // A short body is refused before any field of the process is changed.
  if (self == nullptr || length < kLoginBodyBytes) return kShortBodyError;

  // Drops a mark left under this process number, so that an earlier log-in cannot end this
  // connection.
  if (LoginState().closeAfterReply == shell::GetCurrentProcessNumber())
    LoginState().closeAfterReply = 0;
  const bool api = body[kLoginApiFlagOffset] != 0;
  self->apiConnection = api ? 1 : 0;
  SInt16 result = 0;
  if (api && ApiConnectionsRefused()) {
    result = kApiConnectionsRefused;
  } else {
    if (api) self->pluginCallFlag = 0;
    // The fields are copied out before the password check, which may wait and let other processes
    // run; `body` is not read after that.
    CopyLoginField(body, self->clientName, 31);
    CopyLoginField(body + 32, userName, 31);
    Str255 password{};
    CopyLoginField(body + 64, password, 31);
    unsigned char processName[32];
    CopyLoginField(body + 96, processName, 30);

    VSecurityManager& security = SecurityManager();
    VSecurityToken* token = nullptr;
    if (!PasswordsOff()) {
      // With passwords on, the handshake name skips the check, so it gets no token, no wait and no
      // failure count. With passwords off, it gets user 1's token like any other name.
      if (!IsHandshakeName(userName)) {
        const std::string checkKey = LoginCheckKey(userName);
        WaitBeforePasswordCheck(checkKey);
        // A full client sends its password scrambled, an API client in the
        // clear.
        token = security.Authenticate(userName, password, !api);
        if (token == nullptr) {
          NoteFailedPasswordCheck(checkKey);
          result = kWrongUserOrPassword;
          if (api) LoginState().closeAfterReply = shell::GetCurrentProcessNumber();
        } else {
          NotePasswordCheckPassed(checkKey);
          // The password was right, so the failure count is already cleared when membership is
          // tested. A user outside the group loses the token, and the connection ends after the
          // reply.
          if (api && !CurrentUserBelongsToGroup(ApiAccessGroup(), token)) {
            token->Release();
            token = nullptr;
            result = kNotInApiGroup;
            LoginState().closeAfterReply = shell::GetCurrentProcessNumber();
          }
        }
      }
    } else {
      token = security.GetToken(1, nullptr, false);
    }
    // Without a token, the process keeps the name and token it had before. The reference obtained
    // above is given up here, once the token has been set as the current one.
    if (token != nullptr) {
      std::memcpy(self->name, processName, sizeof self->name);
      security.SetCurrentToken(token);
      token->Release();
    }
  }
  SignalServerActivity(0);
  return result;
}

// ---- Password guessing ----

std::string LoginCheckKey(const unsigned char* userName) {
  std::string key = "user ";
  // The characters start at index 1, after the length byte. "CARL" and "Carl" both give "user
  // carl"; the prefix keeps these keys apart from those of PasswordCheckKey.
  for (int i = 1; i <= userName[0]; ++i) key.push_back(char(std::tolower(userName[i])));
  return key;
}

std::string PasswordCheckKey(SInt16 userNumber) {
  return "check of user " + std::to_string(userNumber);
}

SInt32 PasswordCheckWaitTicks(const std::string& key) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr ? PasswordCheckWaitTicks(self->clientAddress, key) : 0;
}

SInt32 PasswordCheckWaitTicks(SInt32 address, const std::string& key) {
  const FailedChecksOfAddress* entry = FailedChecksOf(address, key, false);
  const UInt16 failures = entry != nullptr ? entry->failures : 0;
  if (failures < kFreePasswordChecks) return 0;
  // Five failures give 60 ticks and eight give 60 << 3 = 480. Ten give 60 << 5 = 1920, which is
  // cut to 1800. Limiting the doublings to 5 keeps the shift small however high the count climbs.
  const int doublings = std::min(failures - kFreePasswordChecks, 5);
  return std::min(kFirstPasswordWaitTicks << doublings, kLongestPasswordWaitTicks);
}

void WaitBeforePasswordCheck(const std::string& key) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self != nullptr) WaitBeforePasswordCheck(self->clientAddress, key);
}

void WaitBeforePasswordCheck(SInt32 address, const std::string& key) {
  const SInt32 ticks = PasswordCheckWaitTicks(address, key);
  if (ticks <= 0) return;
  shell::taskuser* self = shell::CurrentProcessRecord();
  const SInt16 me = shell::GetCurrentProcessNumber();
  const UInt32 until = TickCount() + UInt32(ticks);
  // The remaining time is taken as a signed difference, so the loop ends correctly across a wrap
  // of the tick counter. If the process wakes early, it sleeps again for the rest; a lost
  // connection or an abort request ends the wait.
  while (SInt32(until - TickCount()) > 0 && self->connectionLost == 0 &&
         self->abortRequested == 0) {
    shell::DelayProcess(me, SInt32(until - TickCount()));
    shell::YieldProcess();
  }
}

void NoteFailedPasswordCheck(const std::string& key) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return;
  if (self->failedLogins < 0xFFFF) ++self->failedLogins;
  NoteFailedPasswordCheck(self->clientAddress, key);
}

void NoteFailedPasswordCheck(SInt32 address, const std::string& key) {
  if (FailedChecksOfAddress* entry = FailedChecksOf(address, key, true)) {
    // The count stops at its maximum, since wrapping to 0 would lift the wait.
    if (entry->failures < 0xFFFF) ++entry->failures;
    entry->lastFailureTick = TickCount();
  }
}

void NotePasswordCheckPassed(const std::string& key) {
  shell::taskuser* self = shell::CurrentProcessRecord();
  if (self == nullptr) return;
  self->failedLogins = 0;
  NotePasswordCheckPassed(self->clientAddress, key);
}

void NotePasswordCheckPassed(SInt32 address, const std::string& key) {
  auto& table = LoginState().failedChecks;
  // The record is removed rather than set to 0, which frees its place in the table. Address 0
  // never has a record, so nothing is removed for it.
  table.erase(std::remove_if(table.begin(), table.end(),
                             [&](const FailedChecksOfAddress& entry) {
                               return entry.address == address && entry.key == key;
                             }),
              table.end());
}

// ---- Start-up values and settings ----

void ReadLoginStartupValues() {
  ClientLoginState& state = LoginState();
  const SInt16 saved = CurResFile();
  const SInt16 application = shell::AppGlobals().applicationResFile;
  // Get1Resource looks in the current resource file alone, so the application's file is made
  // current here and the caller's file is restored at the end.
  if (application > 0) UseResFile(application);
  for (int i = 0; i < 3; ++i) {
    Handle value = application > 0 ? Get1Resource('Q7Q7', SInt16(10 + i)) : nullptr;
    state.startupValues[i] =
        value != nullptr && GetHandleSize(value) >= 4 ? SInt32(platform::ReadBE32(*value)) : 0;
  }
  std::memset(state.startupText, 0, sizeof state.startupText);
  Handle text = application > 0 ? Get1Resource('STR ', 100) : nullptr;
  if (text != nullptr && GetHandleSize(text) >= 1) {
    const UInt8 length = std::min<UInt8>(UInt8((*text)[0]), 31);
    // A text whose length byte claims more than the resource holds is left empty instead of being
    // read past its end. A claim above 31 is cut to 31 before this test.
    if (GetHandleSize(text) >= 1 + length) {
      state.startupText[0] = length;
      std::memcpy(state.startupText + 1, *text + 1, length);
    }
  }
  UseResFile(saved);
}

void LoadClientLoginSettings() { LoadClientRegistrySettings(); }

void ResetClientLoginState() {
  LoginState() = ClientLoginState{};
  ResetClientRegistry();
}

void InstallLoginRequests() {
  SetClientRequestHandler(1, ServeCloseRequest);
  SetClientRequestHandler(44, ServeLoginRequest);
  SetClientRequestHandler(196, ServeLoginRequestLong);
  SetClientRequestHandler(173, RegisterClient);
  SetClientRequestHandler(174, UnregisterClient);
  SetClientRequestHandler(175, ListRegisteredClients);
  SetClientRequestHandler(176, PostClientProcedure);
  SetClientRequestHandler(177, FetchClientProcedure);
}

// ---- The registry's requests ----

namespace {

SInt32 RunningNode() {
  // The connection word is the key under which the registry knows the client's machine; it is 0
  // when no process is running.
  const shell::taskuser* self = shell::CurrentProcessRecord();
  return self != nullptr ? self->connectionWord : 0;
}

}  // namespace

void RegisterClient() {
  SInt32 length = 0;
  const UInt8* body = LoginRequestBody(&length);
  if (length < kRegistrationBytes) {
    RefuseShortBody();
    return;
  }
  static const UInt8 kRegistered = 1;
  // The single byte 1 is sent only when a registration was made. Any other outcome gives error 0
  // with no data, so the client tells them apart by the reply's length.
  if (AddClientRegistration(RunningNode(), body) == RegistrationOutcome::kMade)
    SendClientReply(&kRegistered, 1, 0);
  else
    SendClientReply(nullptr, 0, 0);
}

void UnregisterClient() {
  RemoveClientRegistration(RunningNode());
  SendClientReply(nullptr, 0, 0);
}

void UnregisterClientQuiet(SInt32 node) { RemoveClientRegistration(node); }

void ListRegisteredClients() {
  const std::vector<UInt8> list = ClientRegistrationList();
  SendClientReply(list.data(), SInt32(list.size()), 0);
}

void PostClientProcedure() {
  SInt32 length = 0;
  const UInt8* body = LoginRequestBody(&length);
  if (length < kClientMessageMinBytes) {
    RefuseShortBody();
    return;
  }
  // The true length is passed along because the layout sets only a minimum and a message may be
  // longer.
  PostClientMessage(body, length);
  SendClientReply(nullptr, 0, 0);
}

void FetchClientProcedure() {
  std::vector<UInt8> message;
  if (TakeClientMessage(RunningNode(), &message))
    SendClientReply(message.data(), SInt32(message.size()), 0);
  else
    SendClientReply(nullptr, 0, 0);
}

void ClearClientRegistry() { ClearClientRegistryStore(); }

}  // namespace server
