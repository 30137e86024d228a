// An in-process server for the client/server tests: the loopback component
// registered as component 1 (key 29, so the option wrappers reach it), the
// client/server state and the group table of a new run, three idle stand-in
// core processes (numbers 1, 2 and 3, group 1), and a client side that opens
// channels, sends framed requests and reads statuses, notices and replies.
//
// Client processes are started the way the listener starts them: one
// ClientConnectionProcess per channel with the component, connection and
// node in its context. Everything runs on the virtual clock: the helpers
// step the main loop (one tick per pass) until what they wait for has
// arrived, for a bounded number of passes, and never sleep.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "engine/structure/SecurityManager.h"
#include "engine/structure/UsersAndGroups.h"
#include "framework/core/IRefCountable.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientProcess.h"
#include "server/clients/ClientServerState.h"
#include "server/clients/LoopbackComponent.h"
#include "server/clients/NetComponentHost.h"
#include "server/clients/RequestDispatcher.h"
#include "server/clients/ResetForTests.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellServices.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace server::test {

// Big-endian fields, as the wire carries them.
inline void PutWireInt16(std::vector<UInt8>* out, SInt16 value) {
  out->push_back(UInt8(UInt16(value) >> 8));
  out->push_back(UInt8(value));
}
inline void PutWireInt32(std::vector<UInt8>* out, SInt32 value) {
  const UInt32 v = UInt32(value);
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(UInt8(v >> shift));
}
inline SInt16 WireInt16(const UInt8* p) { return SInt16(UInt16(p[0] << 8 | p[1])); }
inline SInt32 WireInt32(const UInt8* p) {
  return SInt32(UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | UInt32(p[3]));
}

// A message that came ahead of a reply header: kind 3 (notice entries),
// kind 4 (length is the shut-down seconds; no data) or kind 5 (records).
struct NoticeMessage {
  SInt16 kind = 0;
  SInt32 length = 0;
  std::vector<UInt8> data;
};

// What the client read for one request: the notice messages, then the
// reply header and its data (unmasked with the channel's mask).
struct ClientReply {
  std::vector<NoticeMessage> notices;
  SInt16 error = 0;
  SInt32 length = 0;
  std::vector<UInt8> data;
};

class ClientProcessFixture : public shell::test::SchedulerFixture {
 protected:
  // Passes a helper steps before it gives up.
  static constexpr int kMaxPasses = 2000;

  void SetUp() override {
    SchedulerFixture::SetUp();
    // Handlers that answer with the application's strings find them.
    if (const char* resources = std::getenv("Q7_RESOURCE_FILE")) {
      ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    }
    server::ResetForTests();
    // Away from 0, where "the last idle call" starts.
    clock_.AdvanceMicroseconds(1000000);
    SetLoopbackKey(kNetBuiltInKey);
    ASSERT_EQ(RegisterNetComponent(kNetComponentKind, LoopbackComponentEntry, nullptr, nullptr),
              noErr);
    InstallNetworkHost();
    ResetClientServerState();
    ResetClientGroups();
    ResetRequestDispatcher();
    ClearClientRequestHandlers();
    CurrentClientBodyCaps() = ClientBodyCaps{};
    StartStandInCoreProcesses();
  }

  void TearDown() override {
    SchedulerFixture::TearDown();
    RemoveNetworkHost();
    ClearClientRequestHandlers();
    ResetRequestDispatcher();
    ResetClientGroups();
    ResetClientServerState();
    CurrentClientBodyCaps() = ClientBodyCaps{};
    server::ResetForTests();
  }

  // ---- Handlers ----

  void InstallHandlers(std::initializer_list<std::pair<SInt16, ClientRequestHandler>> handlers) {
    for (const auto& [code, handler] : handlers) SetClientRequestHandler(code, handler);
  }

  // ---- Stepping ----

  // Main-loop passes with the network poll, one tick apart.
  void Pass(int times = 1) {
    for (int i = 0; i < times; ++i) {
      clock_.AdvanceTicks(1);
      shell::RunMainLoopPass(1);
    }
  }
  // Steps until `condition` holds; false when it never did.
  template <class Condition>
  bool StepUntil(Condition condition, int maxPasses = kMaxPasses) {
    for (int i = 0; i < maxPasses; ++i) {
      if (condition()) return true;
      Pass();
    }
    return condition();
  }

  // ---- Clients ----

  // A client opens a channel from `machine` (0: a new machine) and the
  // server starts its client process. Answers the channel.
  SInt32 ConnectClient(SInt32 machine = 0) {
    const SInt32 channel = OpenLoopbackChannel(machine);
    ClientChannel& ch = channels_[channel];
    ch.machine = LoopbackClientOf(channel);
    // The new context takes the connection's values as it is made.
    PendingClient() = {FindNetComponentByKey(kNetBuiltInKey), channel, ch.machine};
    shell::ShellServices& services = shell::CurrentShellServices();
    const auto savedCopy = services.copyClientValues;
    services.copyClientValues = [](shell::taskuser* ctx) {
      ctx->clientNumber = PendingClient().component;
      ctx->connectionRef = PendingClient().connection;
      ctx->connectionWord = PendingClient().node;
    };
    static const unsigned char kClientName[] = "\006Client";
    ch.slot = shell::StartProcess(ClientConnectionProcess, 1, shell::GetProcessStackSize(5),
                                  kClientName, 0, shell::kDefaultProcessKind);
    services.copyClientValues = savedCopy;
    PendingClient() = {};
    EXPECT_GT(ch.slot, 0) << "no client process";
    if (shell::taskuser* ctx = shell::GetContextAt(ch.slot)) {
      ch.serial = ctx->creationSerial;
      ch.number = ctx->processNumber;
    }
    return channel;
  }
  // ConnectClient, then the status word, which must be 0.
  SInt32 ConnectAccepted(SInt32 machine = 0) {
    const SInt32 channel = ConnectClient(machine);
    SInt16 status = 1;
    EXPECT_TRUE(ReadStatus(channel, &status));
    EXPECT_EQ(status, 0);
    // Serving: its first header receive is posted.
    EXPECT_TRUE(StepUntil([&] { return LoopbackReceivePending(channel); }));
    return channel;
  }
  SInt32 MachineOf(SInt32 channel) { return channels_[channel].machine; }
  // The client process's number.
  SInt16 ProcessOf(SInt32 channel) { return channels_[channel].number; }
  // Its context; null once it has ended.
  shell::taskuser* ContextOf(SInt32 channel) {
    const ClientChannel& ch = channels_[channel];
    shell::taskuser* ctx = ch.slot > 0 ? shell::GetContextAt(ch.slot) : nullptr;
    return ctx != nullptr && ctx->creationSerial == ch.serial ? ctx : nullptr;
  }
  bool ProcessEnded(SInt32 channel) { return ContextOf(channel) == nullptr; }
  bool ClosedByServer(SInt32 channel) { return LoopbackChannelClosedByServer(channel); }
  // Gives the client process the Designer's security token, as a log-in
  // with the passwords off does: it then counts as logged in, and what asks
  // the token about its groups (a deletion, for one) reads a real one.
  void MarkLoggedIn(SInt32 channel) {
    shell::taskuser* ctx = ContextOf(channel);
    ASSERT_NE(ctx, nullptr);
    if (ctx->securityToken != nullptr) ctx->securityToken->Release();
    ctx->securityToken = new VSecurityToken_Q7(kDesignerUser, nullptr);
  }
  // The client-side mask: bodies sent and reply data read from now on.
  // With `server` the client process's context takes it too (as the
  // handshake would set it).
  void SetChannelMask(SInt32 channel, UInt32 mask, bool server = true) {
    channels_[channel].mask = mask;
    if (shell::taskuser* ctx = server ? ContextOf(channel) : nullptr) ctx->connectionMask = mask;
  }

  // ---- Sending ----

  void SendRaw(SInt32 channel, const std::vector<UInt8>& message) {
    SendLoopbackMessage(channel, message);
  }
  void SendHeader(SInt32 channel, SInt16 code, SInt32 length) {
    std::vector<UInt8> header;
    PutWireInt16(&header, code);
    PutWireInt32(&header, length);
    SendLoopbackMessage(channel, header);
  }
  // The header, then the body as a message of its own when it is not empty;
  // the body is masked with the channel's mask unless `masked` is false.
  void SendRequest(SInt32 channel, SInt16 code, std::vector<UInt8> body = {}, bool masked = true) {
    SendHeader(channel, code, SInt32(body.size()));
    if (body.empty()) return;
    if (masked && channels_[channel].mask != 0)
      XorMaskBuffer(body.data(), SInt32(body.size()), channels_[channel].mask);
    SendLoopbackMessage(channel, body);
  }

  // ---- Reading ----

  // The next message the server sent as it was sent (bytes already taken
  // apart by the readers below come first, as one message).
  bool ReadRawMessage(SInt32 channel, std::vector<UInt8>* message, int maxPasses = kMaxPasses) {
    ClientChannel& ch = channels_[channel];
    if (!ch.pending.empty()) {
      *message = std::move(ch.pending);
      ch.pending.clear();
      return true;
    }
    return StepUntil([&] { return ReadLoopbackReply(channel, message); }, maxPasses);
  }
  // Whether the server sent anything not read yet (no stepping).
  bool HasUnread(SInt32 channel) {
    Drain(channel);
    return !channels_[channel].pending.empty();
  }
  // The 2-byte connection status word.
  bool ReadStatus(SInt32 channel, SInt16* status, int maxPasses = kMaxPasses) {
    std::vector<UInt8> bytes;
    if (!ReadBytes(channel, 2, &bytes, maxPasses)) return false;
    *status = WireInt16(bytes.data());
    return true;
  }
  // The notice messages and the reply of the next answer.
  bool ReadReply(SInt32 channel, ClientReply* reply, int maxPasses = kMaxPasses) {
    *reply = ClientReply{};
    size_t used = 0;
    const bool complete = StepUntil(
        [&] {
          Drain(channel);
          return ParseReply(channels_[channel].pending, channels_[channel].mask, reply, &used);
        },
        maxPasses);
    if (!complete) return false;
    std::vector<UInt8>& pending = channels_[channel].pending;
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(used));
    return true;
  }
  // SendRequest then ReadReply; the reply must come.
  ClientReply Request(SInt32 channel, SInt16 code, std::vector<UInt8> body = {}) {
    SendRequest(channel, code, std::move(body));
    ClientReply reply;
    EXPECT_TRUE(ReadReply(channel, &reply)) << "no reply to request " << code;
    return reply;
  }

  // Reads a whole answer out of `bytes` when it is all there: the notice
  // messages, the reply header and data. *used receives its size.
  static bool ParseReply(const std::vector<UInt8>& bytes, UInt32 mask, ClientReply* reply,
                         size_t* used) {
    ClientReply parsed;
    size_t at = 0;
    for (;;) {
      if (bytes.size() - at < 6) return false;
      const SInt16 word = WireInt16(&bytes[at]);
      const SInt32 length = WireInt32(&bytes[at + 2]);
      at += 6;
      const bool notice = word == 3 || word == 4 || word == 5;
      const SInt32 dataBytes = word == 4 ? 0 : (length > 0 ? length : 0);
      if (bytes.size() - at < size_t(dataBytes)) return false;
      std::vector<UInt8> data(bytes.begin() + std::ptrdiff_t(at),
                              bytes.begin() + std::ptrdiff_t(at + size_t(dataBytes)));
      at += size_t(dataBytes);
      if (notice) {
        parsed.notices.push_back(NoticeMessage{word, length, std::move(data)});
        continue;
      }
      if (mask != 0 && !data.empty()) XorMaskBuffer(data.data(), SInt32(data.size()), mask);
      parsed.error = word;
      parsed.length = length;
      parsed.data = std::move(data);
      *reply = std::move(parsed);
      *used = at;
      return true;
    }
  }

 private:
  struct ClientChannel {
    SInt32 machine = 0;
    SInt16 slot = 0;  // of its context
    SInt16 number = 0;
    UInt32 serial = 0;
    UInt32 mask = 0;
    std::vector<UInt8> pending;  // sent by the server, not read yet
  };

  struct PendingConnection {
    SInt16 component = 0;
    SInt32 connection = 0;
    SInt32 node = 0;
  };
  static PendingConnection& PendingClient() {
    static PendingConnection pending;
    return pending;
  }

  void Drain(SInt32 channel) {
    std::vector<UInt8> message;
    while (ReadLoopbackReply(channel, &message)) {
      std::vector<UInt8>& pending = channels_[channel].pending;
      pending.insert(pending.end(), message.begin(), message.end());
    }
  }
  bool ReadBytes(SInt32 channel, size_t n, std::vector<UInt8>* out, int maxPasses) {
    if (!StepUntil(
            [&] {
              Drain(channel);
              return channels_[channel].pending.size() >= n;
            },
            maxPasses))
      return false;
    std::vector<UInt8>& pending = channels_[channel].pending;
    out->assign(pending.begin(), pending.begin() + std::ptrdiff_t(n));
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(n));
    return true;
  }

  // The server window, listener and cache processes of a run: here they
  // only sleep, so that client processes get the numbers from 4 on.
  void StartStandInCoreProcesses() {
    static const unsigned char kName[] = "\007Stand-in";
    const SInt32 kinds[3] = {shell::kServerWindowKind, shell::kDefaultProcessKind,
                             shell::kCacheManagerKind};
    SInt16 numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
      numbers[i] = shell::StartProcess(
          [] {
            shell::ClearWaitForStart();
            for (;;) {
              shell::DelayProcess(shell::GetCurrentProcessNumber(), 1000000);
              shell::YieldProcess();
            }
          },
          1, shell::GetProcessStackSize(9), kName, 0, kinds[i]);
      ASSERT_EQ(numbers[i], i + 1);
    }
    ServerWindowProcessNumber = numbers[0];
    ListenerProcessNumber = numbers[1];
    CacheFlushProcessNumber = numbers[2];
    CoreProcessesReady = 1;
  }

  std::map<SInt32, ClientChannel> channels_;
};

}  // namespace server::test
