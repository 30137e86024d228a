// The reading side of one client/server peer, fed with the fuzz bytes as if
// a client had sent them: block headers, payloads, keepalives, re-opens and
// noise. The host's part is played as the server's listener would play it:
// every channel the poll hands over gets a receive, of one length after
// another from a fixed list, and a channel whose receive answers that the
// client closed it or that the connection failed is closed.
//
// After every step the peer must hold to its limits: its channels, the bytes
// it buffers for no receive, the length of every message it keeps. At the end
// of the input the connection reads as closed: the peer must end, and every
// call it was given must have answered. The limits are set small here so
// that short inputs reach them.
//
// Input: byte 0 chooses how many bytes each step feeds, byte 1 where the
// list of receive lengths starts; the rest is what the client sends.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "server/clients/NetComponentCallBlock.h"
#include "server/tcpip/FakeTcpPeer.h"
#include "server/tcpip/TcpComponent.h"
#include "server/tcpip/TcpPeers.h"

namespace {

constexpr size_t kFeedSizes[] = {1, 2, 5, 12, 13, 64, 700, 4096};
constexpr SInt32 kReceiveLengths[] = {6, 0, 12, 1, 100, 3000, 5000, 10};
constexpr size_t kReceiveLengthCount = sizeof kReceiveLengths / sizeof kReceiveLengths[0];

constexpr SInt32 kMaxMessageBytes = 1 << 20;
constexpr SInt32 kMaxChannels = 8;
constexpr SInt32 kBufferedAllowance = 4096;
// Ticks the clock moves per step, so that keepalives a client asks for run.
constexpr UInt32 kTicksPerStep = 20;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_tcp_peer: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// One call of the host, kept in place until it answers.
struct HostCall {
  NetComponentCallBlock block = {};
  std::vector<UInt8> buffer;
};

struct HostChannel {
  SInt32 id = 0;
  HostCall* receive = nullptr;
  bool closing = false;
};

class Host {
 public:
  Host(server::FakeTcpPeer& fake, size_t firstLength) : fake_(fake), nextLength_(firstLength) {}

  void TakeNewChannel() {
    const SInt32 id = fake_.Poll();
    if (id == 0) return;
    channels_.push_back({id});
    PostReceive(channels_.back());
  }

  // Answers that arrived: the next receive, or the close after a failure.
  void Settle() {
    for (HostChannel& channel : channels_) {
      if (channel.closing || !channel.receive || channel.receive->block.result > 0) continue;
      const SInt32 result = channel.receive->block.result;
      Check(result == kNetResultDone || result == kNetErrLengthMismatch ||
                result == kNetErrChannelClosed || result == kNetErrConnectionFailed,
            "a receive answered something a receive never answers");
      channel.receive = nullptr;
      if (result == kNetResultDone || result == kNetErrLengthMismatch)
        PostReceive(channel);
      else
        Close(channel);
    }
  }

  // The peer is gone: what is left is dead and only a close is useful.
  void CloseAll() {
    for (HostChannel& channel : channels_) {
      if (channel.receive) Check(channel.receive->block.result <= 0, "a receive never answered");
      if (!channel.closing) Close(channel);
    }
    for (const HostCall& call : calls_) Check(call.block.result <= 0, "a call never answered");
  }

 private:
  HostCall& NewCall(SInt32 callType, SInt32 connection, SInt32 length) {
    calls_.emplace_back();
    HostCall& call = calls_.back();
    call.buffer.resize(size_t(length) + 1);
    call.block.callType = callType;
    call.block.connection = connection;
    call.block.data = call.buffer.data();
    call.block.length = length;
    return call;
  }

  void PostReceive(HostChannel& channel) {
    const SInt32 length = kReceiveLengths[nextLength_++ % kReceiveLengthCount];
    HostCall& call = NewCall(kNetCallReceive, channel.id, length);
    call.block.result = server::ReceiveTcpMessage(&fake_.Context(), &call.block);
    Check(call.block.result != kNetErrReceiveBusy, "a receive on an idle channel found it busy");
    channel.receive = &call;
  }

  void Close(HostChannel& channel) {
    HostCall& call = NewCall(kNetCallClose, channel.id, 0);
    call.block.result = server::CloseTcpChannel(&fake_.Context(), &call.block);
    channel.closing = true;
  }

  server::FakeTcpPeer& fake_;
  size_t nextLength_;
  std::list<HostCall> calls_;  // a list: a pending call's block never moves
  std::vector<HostChannel> channels_;
};

// The limits, read off the peer's own lists rather than its counters.
void CheckLimits(server::TcpPeer* peer) {
  if (!peer) return;
  Check(peer->bufferedBytes >= 0 && peer->bufferedBytes <= kBufferedAllowance,
        "the peer buffers past its allowance");
  SInt32 channels = 0;
  for (server::TcpChannel* list : {peer->channels, peer->newChannels}) {
    for (server::TcpChannel* channel = list; channel; channel = channel->next) {
      Check(++channels <= kMaxChannels, "the peer holds more channels than allowed");
      for (server::TcpQueuedMessage* message = channel->firstMessage; message;
           message = message->next)
        Check(message->length >= 0 && message->length <= kMaxMessageBytes,
              "a message past the limit was kept");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  platform::SetLogSink([](platform::LogLevel, std::string_view) {});
  platform::ManualClock clock;
  platform::SetClock(&clock);
  server::ResetTcpComponentForTests();
  server::TcpComponentSettings& settings = server::TcpSettings();
  settings.maxMessageBytes = kMaxMessageBytes;
  settings.maxChannelsPerPeer = kMaxChannels;
  settings.bufferedAllowance = kBufferedAllowance;

  const size_t feedSize = kFeedSizes[data[0] % (sizeof kFeedSizes / sizeof kFeedSizes[0])];
  {
    server::FakeTcpPeer fake;
    Check(fake.Peer() != nullptr, "no peer over the fake connection");
    Host host(fake, data[1]);
    fake.Idle();  // the greeting goes out
    for (size_t at = 2; at < size; at += feedSize) {
      fake.Feed(data + at, std::min(feedSize, size - at));
      clock.AdvanceTicks(kTicksPerStep);
      host.TakeNewChannel();
      fake.Idle();
      host.Settle();
      CheckLimits(fake.Peer());
    }
    // The client goes away. Channels still waiting to be handed over come
    // out one per poll, each with a receive that lets the reader go on.
    fake.CloseInput();
    for (int step = 0; step < 4 * kMaxChannels + 8 && fake.Peer(); ++step) {
      host.TakeNewChannel();
      fake.Idle();
      host.Settle();
      CheckLimits(fake.Peer());
    }
    Check(fake.Peer() == nullptr, "the peer outlived its connection");
    host.Settle();
    host.CloseAll();
  }
  server::ResetTcpPeersForTests();
  server::ResetTcpComponentForTests();
  platform::SetClock(nullptr);
  platform::SetLogSink(nullptr);
  return 0;
}
