// The client/server connection protocol over fake endpoints on the virtual
// clock: the bytes on the wire, whole messages per receive and send, the
// keepalive, the caps, closing from either side, re-opening and merging.
#include "server/tcpip/TcpPeers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "server/tcpip/FakeTcpPeer.h"

namespace server {
namespace {

using Bytes = std::vector<UInt8>;

// Builds one 12-byte block header with the id and the value split high byte first, so
// Header(kTcpHeaderData, 0x0102, 20) gives 3 0 1 2 0 0 0 20 1 2 3 4. The value is shifted as
// unsigned, so a negative length has a fixed pattern too: -5 becomes FF FF FF FB. Tests pass other
// markers to build headers that should be dropped or end the peer.
Bytes Header(UInt8 kind, UInt16 id, SInt32 value, const UInt8 (&markers)[4] = {1, 2, 3, 4}) {
  return {kind,
          0,
          UInt8(id >> 8),
          UInt8(id),
          UInt8(UInt32(value) >> 24),
          UInt8(UInt32(value) >> 16),
          UInt8(UInt32(value) >> 8),
          UInt8(value),
          markers[0],
          markers[1],
          markers[2],
          markers[3]};
}

// Byte i is seed + 7 * i modulo 256, so Payload(3, 5) is 5, 12, 19. As 7 is odd, the pattern
// repeats only after 256 bytes, and a lost, doubled or shifted stretch shows in a comparison
// unless its length is a multiple of 256. Different seeds tell two messages of equal length apart.
Bytes Payload(size_t count, UInt8 seed = 0) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = UInt8(seed + i * 7);
  return bytes;
}

// Concatenates the parts in order. Feeding several blocks in one piece makes the reader find each
// header from the length of the block before it, so one wrongly counted byte breaks everything
// that follows.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Takes the header's value from the payload itself, so the two agree. Tests that need a length
// without its payload, such as one past a cap, call Header on its own.
Bytes Data(UInt16 id, const Bytes& payload) {
  return Join({Header(kTcpHeaderData, id, SInt32(payload.size())), payload});
}

// One call of the host on a channel: its block and its buffer. Calls live
// until the test's end, after its peers: releasing a peer answers the calls
// still pending on it.
struct Call {
  // The component keeps a pointer to this block while the call is pending and writes the answer
  // into it, so a Call must not move or be copied once it is posted.
  NetComponentCallBlock block = {};
  // block.data points into this vector, and pending calls use the memory in place. Resizing it
  // after the call is posted would leave that pointer dangling.
  Bytes buffer;
  // Reads the block anew each time: first the answer the call gave at once, and after a later step
  // the one that replaced pending.
  SInt32 Result() const { return block.result; }
};

// Holds the calls through unique_ptr because the vector grows while calls are pending: a
// reallocation then moves the pointers and leaves each Call where it is.
std::vector<std::unique_ptr<Call>>& LiveCalls() {
  static std::vector<std::unique_ptr<Call>> calls;
  return calls;
}

// The returned pointer is borrowed and stays good until TearDown clears the list.
Call* NewCall() { return LiveCalls().emplace_back(std::make_unique<Call>()).get(); }

// Posts a receive and keeps its immediate answer in the block, where a later completion overwrites
// it. The time-out travels in the state field, which counts as one when the host's version is 1648
// or more. A length of 0 passes whatever data() gives for an empty vector, which may be null.
Call* Receive(FakeTcpPeer& fake, SInt32 channel, SInt32 length, SInt32 timeout = 0) {
  Call* call = NewCall();
  // Prefilled so that bytes the component did not write stand out when the buffer is compared with
  // the expected payload.
  call->buffer.assign(size_t(length), 0xEE);
  call->block.callType = kNetCallReceive;
  call->block.connection = channel;
  call->block.data = call->buffer.data();
  call->block.length = length;
  call->block.state = timeout;
  call->block.result = ReceiveTcpMessage(&fake.Context(), &call->block);
  return call;
}

// Posts a send, or a short message when given QueueTcpShortMessage, which takes the same block
// fields. The operation is called directly, so callType stays zero.
Call* Send(FakeTcpPeer& fake, SInt32 channel, const Bytes& data,
           SInt32 (*operation)(TcpComponentContext*, NetComponentCallBlock*) = SendTcpMessage) {
  Call* call = NewCall();
  // The copy outlives the caller's argument, often a temporary. A send past the 3,000-byte buffer
  // still reads its rest from here in later steps.
  call->buffer = data;
  call->block.connection = channel;
  call->block.data = call->buffer.data();
  call->block.length = SInt32(data.size());
  call->block.result = operation(&fake.Context(), &call->block);
  return call;
}

// Answers at once when the client has closed the channel or the connection is gone; otherwise the
// result stays pending until a step has sent the close header.
Call* Close(FakeTcpPeer& fake, SInt32 channel) {
  Call* call = NewCall();
  call->block.callType = kNetCallClose;
  call->block.connection = channel;
  call->block.result = CloseTcpChannel(&fake.Context(), &call->block);
  return call;
}

// Looks the id up afresh on each use and gives null once the channel is released, which is how the
// tests prove a release. The pointer should not be kept across a step that may free the channel.
TcpChannel* ChannelOf(SInt32 ref) {
  return static_cast<TcpChannel*>(FindTcpObject(ref, TcpObjectKind::kChannel));
}

// An offset at or past the end gives an empty result, since forming an iterator beyond the end
// would be undefined. A test that expected more output then fails its comparison instead of
// crashing.
Bytes Tail(const Bytes& bytes, size_t from) {
  return from >= bytes.size() ? Bytes{} : Bytes(bytes.begin() + std::ptrdiff_t(from), bytes.end());
}

// What was written after the greeting.
Bytes AfterGreeting(const FakeTcpPeer& fake, int connection = 0) {
  // The copy skips the 72 greeting bytes, so a comparison starts at the first block header. A
  // greeting that is still part sent gives an empty result.
  const Bytes& all = fake.Written(connection);
  if (all.size() < size_t(kTcpGreetingLength)) return {};
  return Bytes(all.begin() + kTcpGreetingLength, all.end());
}

// Gives each test a virtual clock and freshly reset component, socket layer and peer state. Time
// moves only when a test advances the clock, which is what lets the keepalive tests expect exact
// ticks.
class TcpPeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    clock_.AdvanceTicks(1000);
    ResetTcpComponentForTests();
    ResetSocketLayerForTests();
    ResetTcpPeersForTests();
  }
  // Runs after the test body's locals, the fake peers among them, are destroyed, so the calls can
  // go first. Resetting the memory hooks here also covers a test that an ASSERT ended early. The
  // clock is taken out last because clock_ dies with the fixture.
  void TearDown() override {
    LiveCalls().clear();
    platform::sim::ResetMemoryHooks();
    ResetTcpPeersForTests();
    ResetSocketLayerForTests();
    ResetTcpComponentForTests();
    platform::SetClock(nullptr);
  }

  // Opens a channel with the id on the connection and takes it as the host.
  SInt32 OpenChannel(FakeTcpPeer& fake, UInt16 id, int connection = 0) {
    // The temporary header lives until the end of this statement, so its bytes have to be taken
    // during the call.
    fake.Feed(Header(kTcpHeaderOpen, id, 0).data(), kTcpHeaderLength, connection);
    // A poll steps the peers, which reads the open header, and then hands over the newest untaken
    // channel. The answer is the host's id for the channel, not the 16-bit id on the wire; 0 means
    // there was none.
    SInt32 channel = fake.Poll();
    EXPECT_NE(channel, 0);
    return channel;
  }

  // Connection 0 is the one a FakeTcpPeer starts with; further ones are numbered by what Connect
  // returns.
  void Feed(FakeTcpPeer& fake, const Bytes& bytes, int connection = 0) {
    fake.Feed(bytes.data(), bytes.size(), connection);
  }

  platform::ManualClock clock_;
};

// The length follows from the layout: 4 bytes of length, 4 of version, 1 for the name's length and
// 63 for the name make 72. The 70-character name is cut to 63 and fills the greeting to its last
// byte, with no terminating zero.
TEST_F(TcpPeersTest, GreetingIsSeventyTwoBytesWithTheServerNameCutTo63) {
  struct Case {
    std::string name;
    UInt8 lengthByte;
  } cases[] = {{"Q7 Test", 7}, {std::string(70, 'n'), 63}, {"", 0}};
  for (const Case& c : cases) {
    FakeTcpPeer fake(c.name.c_str());
    fake.Idle();
    // Starting from zeros supplies the high bytes of both integers and the padding after the name,
    // so only the nonzero bytes are set below.
    Bytes expected(72, 0);
    expected[3] = 72;
    expected[7] = 2;
    expected[8] = c.lengthByte;
    std::memcpy(expected.data() + 9, c.name.data(), c.lengthByte);
    EXPECT_EQ(fake.Written(), expected) << c.name;
    // One entry means the greeting left in a single write when the socket took it whole.
    EXPECT_EQ(fake.SendSizes(), std::vector<size_t>{72}) << c.name;
  }
}

// With 30 bytes accepted per write, the 72 go out as 30, 30 and 12. A resume from the wrong offset
// would repeat or lose bytes and change the total or the sizes.
TEST_F(TcpPeersTest, GreetingPartSentResumesWhereItStopped) {
  FakeTcpPeer fake;
  fake.LimitSends(30);
  fake.Idle();
  fake.Idle();
  fake.Idle();
  // Stops the test here on a short greeting, because the next line indexes into it.
  ASSERT_EQ(fake.Written().size(), 72u);
  EXPECT_EQ(fake.Written()[7], 2);
  EXPECT_EQ(fake.SendSizes(), (std::vector<size_t>{30, 30, 12}));
}

// All three opens are read in one step, yet each poll hands over one channel, from the head of a
// list that new channels are put in front of: 7, then 6, then 5.
TEST_F(TcpPeersTest, NewChannelsAreHandedOverNewestFirstOnePerPoll) {
  FakeTcpPeer fake;
  Feed(fake, Join({Header(kTcpHeaderOpen, 5, 0), Header(kTcpHeaderOpen, 6, 0),
                   Header(kTcpHeaderOpen, 7, 0)}));
  std::vector<UInt16> ids;
  // Poll both steps the peers and takes a channel, so the loop ends at the first 0, when nothing
  // is left to take.
  for (SInt32 ref; (ref = fake.Poll()) != 0;) ids.push_back(ChannelOf(ref)->channelId);
  EXPECT_EQ(ids, (std::vector<UInt16>{7, 6, 5}));
  EXPECT_EQ(fake.Peer()->highestChannelId, 7);
  // An idle call steps the peers but hands nothing over.
  Feed(fake, Header(kTcpHeaderOpen, 8, 0));
  // This step reads the open of channel 8, and the poll after it must still find the channel
  // untaken.
  fake.Idle();
  EXPECT_NE(fake.Poll(), 0);
}

// The 3,000-byte first write includes the 12-byte header, so it carries 2,988 payload bytes and
// leaves 5,000 - 2,988 = 2,012 for the second write.
TEST_F(TcpPeersTest, LongSendGoesAsThreeThousandBytesThenTheRestFromTheCallersData) {
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 1);
  Bytes message = Payload(5000, 3);
  auto send = Send(fake, channel, message);
  EXPECT_EQ(send->Result(), kNetResultPending);
  fake.Idle();
  EXPECT_EQ(send->Result(), kNetResultDone);
  EXPECT_EQ(fake.SendSizes(), (std::vector<size_t>{72, 3000, 2012}));
  EXPECT_EQ(AfterGreeting(fake), Data(1, message));
  // Back at idle, the channel's pending slot is free and the host can post its next call.
  EXPECT_EQ(ChannelOf(channel)->state, kTcpChannelIdle);
}

TEST_F(TcpPeersTest, SendAnswersOnlyOnceTheLastByteIsOut) {
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 1);
  fake.LimitSends(1000);
  auto send = Send(fake, channel, Payload(5000));
  int steps = 0;
  // The bound of 20 steps turns a send that never completes into a failed check instead of an
  // endless loop.
  while (send->Result() == kNetResultPending && steps < 20) {
    fake.Idle();
    ++steps;
  }
  EXPECT_EQ(send->Result(), kNetResultDone);
  EXPECT_EQ(AfterGreeting(fake).size(), 5012u);
  // Greeting and 5,012 bytes at 1,000 a call: one step each, the last
  // answering the call.
  EXPECT_GE(steps, 5);
  // A second send while the first is pending is refused.
  auto first = Send(fake, channel, Payload(10));
  // A channel holds one pending call, so the second send is refused at once and must leave the
  // first untouched, which then completes as usual.
  auto second = Send(fake, channel, Payload(10));
  EXPECT_EQ(second->Result(), kNetErrChannelClosed);
  fake.Idle();
  EXPECT_EQ(first->Result(), kNetResultDone);
}

TEST_F(TcpPeersTest, ShortMessageAndTheNextSendLeaveInOneWrite) {
  FakeTcpPeer fake;
  // The two bytes of the id differ, so an id written in the wrong byte order would show in the
  // comparison.
  SInt32 channel = OpenChannel(fake, 0x0102);
  // Gets the greeting out first, so that the later checks see the messages alone.
  fake.Idle();
  Bytes reply = Payload(6, 1), body = Payload(20, 9);
  auto shortCall = Send(fake, channel, reply, QueueTcpShortMessage);
  EXPECT_EQ(shortCall->Result(), kNetResultDone);
  fake.Idle();
  EXPECT_TRUE(AfterGreeting(fake).empty()) << "a short message waits for the next send";
  auto send = Send(fake, channel, body);
  fake.Idle();
  EXPECT_EQ(send->Result(), kNetResultDone);
  // Spelled out byte by byte, so the wire format is checked here without relying on the Header
  // helper.
  Bytes expected = {3, 0, 1, 2, 0, 0, 0, 6, 1, 2, 3, 4};
  expected.insert(expected.end(), reply.begin(), reply.end());
  Bytes second = {3, 0, 1, 2, 0, 0, 0, 20, 1, 2, 3, 4};
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(AfterGreeting(fake), expected);
  // The short message takes 12 + 6 bytes and the send 12 + 20, so one write of 50 shows that both
  // left together.
  EXPECT_EQ(fake.SendSizes().back(), 50u);
}

TEST_F(TcpPeersTest, ShortMessageRefusals) {
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 1);
  // A short message must be under 128 bytes: 128 is refused and 127, the largest allowed, is
  // taken.
  EXPECT_EQ(Send(fake, channel, Payload(128), QueueTcpShortMessage)->Result(),
            kNetErrChannelClosed);
  EXPECT_EQ(Send(fake, channel, Payload(127), QueueTcpShortMessage)->Result(), kNetResultDone);
  // Even one byte is refused now, because the 127-byte message still waits in the channel's buffer
  // for a send to carry it out.
  EXPECT_EQ(Send(fake, channel, Payload(1), QueueTcpShortMessage)->Result(), kNetErrChannelClosed);
  EXPECT_EQ(Send(fake, 999999, Payload(1), QueueTcpShortMessage)->Result(), kNetErrChannelClosed);
}

// Covers both ways a message meets its receive: found in the queue when the receive is posted, or
// arriving while the receive waits. A wrong length uses the message up in both, which the second
// receive proves.
TEST_F(TcpPeersTest, ReceiveTakesExactlyOneWholeMessage) {
  // The wrong length 6 equals the length of the message behind the first, so a receive that looked
  // past the first message for a fit would succeed and fail the test.
  struct Case {
    const char* what;
    bool receiveFirst;
    SInt32 asked;
    SInt32 sent;
    SInt32 expected;
  } cases[] = {
      {"queued, same length", false, 10, 10, kNetResultDone},
      {"queued, shorter asked", false, 6, 10, kNetErrLengthMismatch},
      {"queued, longer asked", false, 12, 10, kNetErrLengthMismatch},
      {"pending, same length", true, 10, 10, kNetResultDone},
      {"pending, other length", true, 6, 10, kNetErrLengthMismatch},
      {"pending, empty message", true, 0, 0, kNetResultDone},
  };
  for (const Case& c : cases) {
    FakeTcpPeer fake;
    SInt32 channel = OpenChannel(fake, 1);
    Bytes message = Payload(size_t(c.sent), 5);
    Call* receive = nullptr;
    if (c.receiveFirst) receive = Receive(fake, channel, c.asked);
    // Both messages arrive as one stream. If a mismatched payload were not read to its end, the
    // reader would take leftover bytes for the next header.
    Feed(fake, Join({Data(1, message), Data(1, Payload(6, 77))}));
    fake.Idle();
    if (!c.receiveFirst) receive = Receive(fake, channel, c.asked);
    EXPECT_EQ(receive->Result(), c.expected) << c.what;
    if (c.expected == kNetResultDone) {
      EXPECT_EQ(receive->buffer, message) << c.what;
    }
    // Either way the message is gone: the next receive gets the next one.
    auto next = Receive(fake, channel, 6);
    fake.Idle();
    EXPECT_EQ(next->Result(), kNetResultDone) << c.what;
    EXPECT_EQ(next->buffer, Payload(6, 77)) << c.what;
    // Zero here shows that bytes buffered for a message are taken off the peer's count whether its
    // receive succeeded or failed on the length. Otherwise the allowance would shrink with each
    // message.
    EXPECT_EQ(fake.Peer()->bufferedBytes, 0) << c.what;
  }
}

// The busy answer belongs to a known channel whose first receive still waits; an unknown id gets
// the closed answer instead.
TEST_F(TcpPeersTest, SecondReceiveOnABusyChannelIsRefused) {
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 1);
  auto first = Receive(fake, channel, 4);
  EXPECT_EQ(first->Result(), kNetResultPending);
  EXPECT_EQ(Receive(fake, channel, 4)->Result(), kNetErrReceiveBusy);
  EXPECT_EQ(Receive(fake, 424242, 4)->Result(), kNetErrChannelClosed);
}

TEST_F(TcpPeersTest, PayloadArrivingInPiecesGoesStraightIntoThePendingReceive) {
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 1);
  // 40,000 bytes would fit the 64 KB allowance, so the zero buffer count below comes from the
  // receive that was posted first, not from the cap.
  auto receive = Receive(fake, channel, 40000);
  Bytes all = Data(1, Payload(40000, 2));
  // The first piece holds the 12-byte header and 4,988 payload bytes, which leaves the reader in
  // the middle of the payload between two steps.
  Feed(fake, Bytes(all.begin(), all.begin() + 5000));
  fake.Idle();
  EXPECT_EQ(receive->Result(), kNetResultPending);
  EXPECT_EQ(fake.Peer()->bufferedBytes, 0) << "no buffer of its own";
  Feed(fake, Bytes(all.begin() + 5000, all.end()));
  fake.Idle();
  fake.Idle();
  EXPECT_EQ(receive->Result(), kNetResultDone);
  EXPECT_EQ(receive->buffer, Payload(40000, 2));
}

// Uses real handles as the host would. Each round resizes another handle between steps, so a
// pending call has to keep working on the locked block while memory around it may move.
TEST_F(TcpPeersTest, PendingCallsUseTheHostsLockedBlocksInPlaceWhileOthersMove) {
  platform::sim::SetMoveOnResize(true);
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 1);
  fake.Idle();
  Handle body = NewHandle(6000);
  Handle other = NewHandle(16);
  // The lock comes before the handle is dereferenced for the calls, because they keep the raw
  // pointer until they answer; an unlocked block could move under them.
  HLock(body);
  Bytes reply = Payload(6000, 5);
  std::memcpy(*body, reply.data(), reply.size());
  fake.LimitSends(1000);
  NetComponentCallBlock send = {};
  send.connection = channel;
  send.data = *body;
  send.length = 6000;
  send.result = SendTcpMessage(&fake.Context(), &send);
  for (int i = 0; i < 20 && send.result == kNetResultPending; ++i) {
    SetHandleSize(other, 16 + 8 * i);
    fake.Idle();
  }
  EXPECT_EQ(send.result, kNetResultDone);
  EXPECT_EQ(AfterGreeting(fake), Data(1, reply));

  NetComponentCallBlock receive = {};
  receive.connection = channel;
  // The block that was just sent serves as the receive buffer. That is allowed because the send
  // has answered and no longer reads from it.
  receive.data = *body;
  receive.length = 6000;
  receive.result = ReceiveTcpMessage(&fake.Context(), &receive);
  Bytes incoming = Data(1, Payload(6000, 6));
  // Feeds the 6,012 bytes in seven pieces, six of 1,000 and a last one of 12, and std::min keeps
  // the last piece inside the vector.
  for (size_t at = 0; at < incoming.size(); at += 1000) {
    Feed(fake, Bytes(incoming.begin() + std::ptrdiff_t(at),
                     incoming.begin() + std::ptrdiff_t(std::min(at + 1000, incoming.size()))));
    SetHandleSize(other, 200 + SInt32(at));
    fake.Idle();
  }
  EXPECT_EQ(receive.result, kNetResultDone);
  EXPECT_EQ(Bytes(*body, *body + 6000), Payload(6000, 6));
  // Unlocked and disposed of after both calls have answered, when no raw pointer into the block is
  // in use.
  HUnlock(body);
  DisposeHandle(body);
  DisposeHandle(other);
}

// Each case puts odd input before a good 4-byte message on channel 1 and then expects that message
// intact, which proves the reader found the next header at the right byte. The dropped header and
// the open header state a length of 5 with no payload behind them; skipping 5 bytes for either
// would eat into the good message.
TEST_F(TcpPeersTest, HeadersThatNameNoChannelOrHaveWrongMarkers) {
  struct Case {
    const char* what;
    Bytes before;
    bool peerEnds;
  } cases[] = {
      {"data for a channel that does not exist is skipped whole", Data(99, Payload(10, 1)), false},
      {"all four marker bytes wrong: dropped", Header(kTcpHeaderData, 1, 5, {9, 9, 9, 9}), false},
      {"one right marker byte is enough", Data(1, Payload(3)), false},
      {"kinds 1 and 2 with a length carry no payload", Header(kTcpHeaderOpen, 7, 5), false},
  };
  for (const Case& c : cases) {
    FakeTcpPeer fake;
    SInt32 channel = OpenChannel(fake, 1);
    Bytes before = c.before;
    // This case is picked by its text and replaces the table's bytes with a header whose third
    // marker alone is right, so rewording the entry would send it down the other branch.
    if (std::string(c.what).find("one right") != std::string::npos) {
      before = Join({Header(kTcpHeaderData, 1, 3, {9, 9, 3, 9}), Payload(3)});
      // The message is real and has to be taken by its own receive; left in the queue, it would
      // meet the 4-byte receive below and fail it on the length.
      auto first = Receive(fake, channel, 3);
      Feed(fake, before);
      fake.Idle();
      EXPECT_EQ(first->Result(), kNetResultDone) << c.what;
    } else {
      Feed(fake, before);
    }
    Feed(fake, Data(1, Payload(4, 40)));
    auto receive = Receive(fake, channel, 4);
    fake.Idle();
    EXPECT_EQ(receive->Result(), kNetResultDone) << c.what;
    EXPECT_EQ(receive->buffer, Payload(4, 40)) << c.what;
  }
}

// The counterpart to the dropped header above: with no channel open yet, a header without one
// right marker ends the peer and closes its socket.
TEST_F(TcpPeersTest, WrongMarkersEndAPeerWithoutChannels) {
  FakeTcpPeer fake;
  Feed(fake, Header(kTcpHeaderOpen, 1, 0, {0, 0, 0, 0}));
  fake.Idle();
  EXPECT_EQ(fake.Peer(), nullptr);
  EXPECT_TRUE(fake.Closed());
}

TEST_F(TcpPeersTest, ClientClosingAChannelAnswersTheWaitingReceive) {
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 1);
  // A second channel keeps the peer alive, because a peer ends with its last channel.
  SInt32 other = OpenChannel(fake, 2);
  auto receive = Receive(fake, channel, 8);
  Feed(fake, Header(kTcpHeaderClose, 1, 0));
  fake.Idle();
  EXPECT_EQ(receive->Result(), kNetErrChannelClosed);
  // The client already knows that the channel is closed, so the host's close answers at once and
  // sends nothing.
  auto close = Close(fake, channel);
  EXPECT_EQ(close->Result(), kNetResultDone);
  fake.Idle();
  EXPECT_EQ(ChannelOf(channel), nullptr) << "released";
  EXPECT_TRUE(AfterGreeting(fake).empty()) << "no close header goes back";
  EXPECT_NE(fake.Peer(), nullptr) << "the other channel keeps the peer";
  EXPECT_EQ(ChannelOf(other)->state, kTcpChannelIdle);
}

// This is the peer's one channel, so once its close header is out the peer is removed and the
// socket closed in the same step.
TEST_F(TcpPeersTest, HostCloseSendsTheCloseHeaderAndTheLastCloseEndsThePeer) {
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 0x0203);
  fake.Idle();
  auto close = Close(fake, channel);
  EXPECT_EQ(close->Result(), kNetResultPending);
  fake.Idle();
  EXPECT_EQ(close->Result(), kNetResultDone);
  EXPECT_EQ(AfterGreeting(fake), (Bytes{2, 0, 2, 3, 0, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(fake.Peer(), nullptr);
  EXPECT_TRUE(fake.Closed());
  EXPECT_EQ(ChannelOf(channel), nullptr);
}

TEST_F(TcpPeersTest, HostCloseDuringALongSendLetsTheMessageFinishFirst) {
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 1);
  // Keeps the peer alive after the close, so the checks see a channel ending and not the whole
  // connection.
  SInt32 other = OpenChannel(fake, 2);
  fake.Idle();
  fake.LimitSends(1000);
  Bytes message = Payload(5000, 4);
  Send(fake, channel, message);
  fake.Idle();  // 1,000 bytes out
  auto close = Close(fake, channel);
  EXPECT_EQ(close->Result(), kNetResultPending);
  for (int i = 0; i < 20 && close->Result() == kNetResultPending; ++i) fake.Idle();
  EXPECT_EQ(close->Result(), kNetResultDone);
  // The close header must follow the last payload byte. Sent in between, the client would read its
  // 12 bytes as part of the message and lose step.
  EXPECT_EQ(AfterGreeting(fake), Join({Data(1, message), Header(kTcpHeaderClose, 1, 0)}));
  EXPECT_NE(fake.Peer(), nullptr);
  EXPECT_NE(ChannelOf(other), nullptr);
}

TEST_F(TcpPeersTest, BothSidesClosingAChannelAtOnceEndsTheHostsClose) {
  // Whether the host's close header waits behind another channel's message
  // or the channel's own message is still going out.
  for (bool ownMessage : {false, true}) {
    FakeTcpPeer fake;
    SInt32 busy = OpenChannel(fake, 1);
    SInt32 closing = OpenChannel(fake, 2);
    fake.Idle();
    fake.LimitSends(1000);
    Send(fake, ownMessage ? closing : busy, Payload(5000));
    fake.Idle();
    auto close = Close(fake, closing);
    EXPECT_EQ(close->Result(), kNetResultPending);
    // The client's close header arrives while the host's own close still waits for the write slot,
    // which another message holds.
    Feed(fake, Header(kTcpHeaderClose, 2, 0));
    // Runs all 20 steps without stopping at the answer, so that a close header sent too late would
    // still appear in the output checked below.
    for (int i = 0; i < 20; ++i) fake.Idle();
    EXPECT_EQ(close->Result(), kNetResultDone) << ownMessage;
    EXPECT_EQ(ChannelOf(closing), nullptr) << ownMessage;
    Bytes written = AfterGreeting(fake);
    // 5,012 bytes are one header and one 5,000-byte payload, so the message was finished and
    // nothing was added after it.
    EXPECT_EQ(written.size(), 5012u) << "no close header goes back: " << ownMessage;
    EXPECT_NE(ChannelOf(busy), nullptr);
  }
}

TEST_F(TcpPeersTest, ClientMayOpenAnIdAgainBeforeTheHostClosedItsOldChannel) {
  FakeTcpPeer fake;
  SInt32 first = OpenChannel(fake, 5);
  OpenChannel(fake, 6);
  // The close, the second open of id 5 and its data come in one stream, so the reader must let go
  // of the old channel before it can route the data to the new one.
  Feed(fake,
       Join({Header(kTcpHeaderClose, 5, 0), Header(kTcpHeaderOpen, 5, 0), Data(5, Payload(3))}));
  SInt32 second = fake.Poll();
  ASSERT_NE(second, 0);
  // The wire id is the same, but the host's ids differ, which keeps a late call meant for the old
  // channel from reaching the new one.
  EXPECT_NE(second, first);
  auto receive = Receive(fake, second, 3);
  EXPECT_EQ(receive->Result(), kNetResultDone);
  EXPECT_EQ(Receive(fake, first, 3)->Result(), kNetErrConnectionFailed) << "the old one is gone";
  // The old channel stays known to the host, answering receives with a connection failure, until
  // this close releases it.
  EXPECT_EQ(Close(fake, first)->Result(), kNetResultDone);
}

// Three channels cover a receive in the middle of its payload, a send that is part out and a
// channel with no call. The loss must answer both calls and leave the idle channel to be found
// dead.
TEST_F(TcpPeersTest, ConnectionLossAnswersEveryPendingCallWithConnectionFailed) {
  FakeTcpPeer fake;
  SInt32 receiving = OpenChannel(fake, 1);
  SInt32 sending = OpenChannel(fake, 2);
  SInt32 idle = OpenChannel(fake, 3);
  fake.Idle();
  auto receive = Receive(fake, receiving, 100);
  // Half a payload, then the client goes.
  Bytes half = Data(1, Payload(100));
  // Of the 112 bytes of the block 60 remain: the header and 48 of the 100 payload bytes.
  half.resize(60);
  Feed(fake, half);
  fake.CloseInput();
  // One byte per write keeps the 62-byte block from leaving before the loss is noticed, so the
  // send is still pending when the peer ends.
  fake.LimitSends(1);
  auto send = Send(fake, sending, Payload(50));
  fake.Idle();
  fake.Idle();
  EXPECT_EQ(receive->Result(), kNetErrConnectionFailed);
  EXPECT_EQ(send->Result(), kNetErrConnectionFailed);
  EXPECT_EQ(fake.Peer(), nullptr);
  EXPECT_TRUE(fake.Closed());
  // Dead channels stay with the host until it closes them.
  ASSERT_NE(ChannelOf(idle), nullptr);
  EXPECT_EQ(ChannelOf(idle)->state, kTcpChannelDead);
  EXPECT_EQ(Receive(fake, idle, 4)->Result(), kNetErrConnectionFailed);
  EXPECT_EQ(Close(fake, idle)->Result(), kNetResultDone);
  EXPECT_EQ(ChannelOf(idle), nullptr);
}

TEST_F(TcpPeersTest, SilentClientGetsAKeepaliveAndIsDroppedAboutThreeIntervalsLater) {
  FakeTcpPeer fake;
  fake.Context().keepaliveThird = 20;  // 'time' 60
  // Connects after the third is set, because a peer takes its interval when it is accepted: 20
  // seconds at 60 ticks make 1,200. Connection 0 was made before that and has no keepalive.
  int c = fake.Connect();
  ASSERT_EQ(fake.Peer(c)->keepaliveInterval, 1200);
  SInt32 channel = OpenChannel(fake, 1, c);
  fake.Idle();
  auto receive = Receive(fake, channel, 10);
  UInt32 lastActivity = TickCount();
  size_t before = fake.Written(c).size();
  UInt32 keepaliveAt = 0, droppedAt = 0;
  // Advancing one tick per step pins the keepalive to an exact tick. The limit of 4,000 lies
  // beyond the latest drop accepted below, so a peer that is never dropped fails the range check.
  for (int tick = 0; tick < 4000 && !droppedAt; ++tick) {
    clock_.AdvanceTicks(1);
    fake.Idle();
    if (!keepaliveAt && fake.Written(c).size() > before) keepaliveAt = TickCount();
    if (!fake.Peer(c)) droppedAt = TickCount();
  }
  EXPECT_EQ(keepaliveAt - lastActivity, 1201u);
  Bytes written = fake.Written(c);
  // The header carries channel id 0 and the sender's interval as its value: 1,200 is 0x04B0.
  EXPECT_EQ(Tail(written, before), (Bytes{249, 0, 0, 0, 0, 0, 0x04, 0xB0, 1, 2, 3, 4}));
  // Three intervals are 3,600 ticks, and the two checks allow 100 on either side.
  EXPECT_GE(droppedAt - lastActivity, 3500u);
  EXPECT_LE(droppedAt - lastActivity, 3700u);
  EXPECT_EQ(receive->Result(), kNetErrConnectionFailed);
  EXPECT_NE(fake.Peer(0), nullptr) << "a peer without keepalive stays";
}

TEST_F(TcpPeersTest, ClientActivityAndItsKeepaliveKeepThePeer) {
  FakeTcpPeer fake;
  fake.Context().keepaliveThird = 20;
  int c = fake.Connect();
  OpenChannel(fake, 1, c);
  // Each round passes 1,000 ticks, under the interval of 1,200, and ten rounds make 10,000, far
  // past the point at which a silent peer is dropped.
  for (int i = 0; i < 10; ++i) {
    clock_.AdvanceTicks(1000);
    fake.Idle();
    Feed(fake, Header(kTcpHeaderKeepalive, 0, 1200), c);
    fake.Idle();
  }
  EXPECT_NE(fake.Peer(c), nullptr);
  // A smaller value from the client lowers the interval, and the peer's own
  // keepalive answers at the next step.
  size_t before = fake.Written(c).size();
  // 600 is below the peer's 1,200, so the peer takes it over and announces it in turn: 0x0258 in
  // the header expected below.
  Feed(fake, Header(kTcpHeaderKeepalive, 0, 600), c);
  fake.Idle();
  EXPECT_EQ(fake.Peer(c)->keepaliveInterval, 600);
  clock_.AdvanceTicks(1);
  fake.Idle();
  Bytes written = fake.Written(c);
  EXPECT_EQ(Tail(written, before), (Bytes{249, 0, 0, 0, 0, 0, 0x02, 0x58, 1, 2, 3, 4}));
}

TEST_F(TcpPeersTest, ReceiveTimeOutSetsAndRestoresTheKeepaliveInterval) {
  TcpGlobals().hostVersion = 2053;
  FakeTcpPeer fake;
  fake.Context().keepaliveThird = 20;
  int c = fake.Connect();
  SInt32 channel = OpenChannel(fake, 1, c);
  Feed(fake, Data(1, Payload(2)), c);
  fake.Idle();
  EXPECT_EQ(Receive(fake, channel, 2, 30)->Result(), kNetResultDone);
  // The receive was answered at once from the queue, yet its 30-second time-out holds for the
  // peer: 30 * 60 = 1,800 ticks.
  EXPECT_EQ(fake.Peer(c)->keepaliveInterval, 1800);
  // The former interval is kept in seconds, 1,200 / 60 = 20, until a receive without a time-out
  // puts it back.
  EXPECT_EQ(ChannelOf(channel)->savedKeepalive, 20);
  EXPECT_EQ(Receive(fake, channel, 2, 0)->Result(), kNetResultPending);
  EXPECT_EQ(fake.Peer(c)->keepaliveInterval, 1200);
  EXPECT_EQ(ChannelOf(channel)->savedKeepalive, 0);
  // An older host's state field is no time-out.
  TcpGlobals().hostVersion = 1000;
  Close(fake, channel);
  SInt32 second = OpenChannel(fake, 2, c);
  EXPECT_EQ(Receive(fake, second, 2, 30)->Result(), kNetResultPending);
  EXPECT_EQ(fake.Peer(c)->keepaliveInterval, 1200);
}

// Each input breaks one cap on the connection called bad, whose waiting receive must fail, while a
// second connection in the same context completes its own. The oversized lengths come without
// payload, so the peer has to end on the header alone, even for channel 77, which does not exist.
TEST_F(TcpPeersTest, CapsEndOnlyThePeerPastThem) {
  struct Case {
    const char* what;
    void (*limit)();
    Bytes input;
  } cases[] = {
      {"message past the message cap", [] { TcpSettings().maxMessageBytes = 1000; },
       Header(kTcpHeaderData, 1, 1001)},
      {"negative message length", [] {}, Header(kTcpHeaderData, 1, -5)},
      {"skipped message past the cap", [] { TcpSettings().maxMessageBytes = 1000; },
       Header(kTcpHeaderData, 77, 5000)},
      {"channels past the channel cap", [] { TcpSettings().maxChannelsPerPeer = 2; },
       Join({Header(kTcpHeaderOpen, 2, 0), Header(kTcpHeaderOpen, 3, 0)})},
  };
  for (const Case& c : cases) {
    // Drops the limit set by the previous case, and comes before this case's limit and peers are
    // made.
    ResetTcpComponentForTests();
    c.limit();
    FakeTcpPeer fake;
    int bad = fake.Connect();
    // Counts toward the channel cap: with a cap of 2, the open of channel 2 in the input still
    // fits and that of channel 3 does not.
    SInt32 channel = OpenChannel(fake, 1, bad);
    SInt32 good = OpenChannel(fake, 1, 0);
    auto receive = Receive(fake, channel, 10);
    auto goodReceive = Receive(fake, good, 3);
    Feed(fake, c.input, bad);
    Feed(fake, Data(1, Payload(3)), 0);
    fake.Idle();
    EXPECT_EQ(fake.Peer(bad), nullptr) << c.what;
    EXPECT_TRUE(fake.Closed(bad)) << c.what;
    EXPECT_EQ(receive->Result(), kNetErrConnectionFailed) << c.what;
    EXPECT_EQ(goodReceive->Result(), kNetResultDone) << c.what;
  }
}

// Refused with the address filter's answer, so that the client reports a
// refusal instead of waiting for a greeting until its own time-out.
TEST_F(TcpPeersTest, ConnectionPastThePeerCapIsRefusedAtOnceAndLogged) {
  // The fake's own connection counts as well, so the first Connect below fills the cap and the
  // second goes past it.
  TcpSettings().maxPeers = 2;
  std::vector<std::string> log;
  platform::SetLogSink([&](platform::LogLevel, std::string_view line) { log.emplace_back(line); });
  FakeTcpPeer fake;
  int second = fake.Connect(0x0A000002);
  int third = fake.Connect(0x0A000003);
  // The sink captures the local vector by reference, so it is removed before that vector goes out
  // of scope.
  platform::SetLogSink({});
  EXPECT_NE(fake.Peer(second), nullptr);
  EXPECT_EQ(fake.Peer(third), nullptr);
  EXPECT_TRUE(fake.Closed(third));
  EXPECT_EQ(fake.Written(third), Bytes(8, 0)) << "8 zero bytes instead of the greeting";
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("10.0.0.3"), std::string::npos) << log[0];
  fake.Idle();
  EXPECT_EQ(fake.Written(second).size(), 72u);
}

// One megabyte is past the 64 KB allowance, so the reader stops after the header and takes the
// payload when a receive arrives. A receive of the right length gets it in its own buffer; one of
// another length fails, and the payload is still read away so that the message behind it can be
// found.
TEST_F(TcpPeersTest, MessagePastTheAllowanceWaitsBeforeItsPayloadForAReceive) {
  constexpr SInt32 kMegabyte = 1 << 20;
  struct Case {
    SInt32 asked;
    SInt32 expected;
  } cases[] = {{kMegabyte, kNetResultDone}, {6, kNetErrLengthMismatch}};
  for (const Case& c : cases) {
    FakeTcpPeer fake;
    fake.Context().keepaliveThird = 1;  // 60 ticks: a waiting reader must not look silent
    int p = fake.Connect();
    SInt32 channel = OpenChannel(fake, 1, p);
    Bytes big = Payload(size_t(kMegabyte), 9);
    Feed(fake, Join({Header(kTcpHeaderData, 1, kMegabyte), big, Data(1, Payload(5, 50))}), p);
    // Ten intervals pass with the payload unread, more than three times what drops a silent peer.
    for (int i = 0; i < 10; ++i) {
      clock_.AdvanceTicks(60);
      fake.Idle();
    }
    ASSERT_NE(fake.Peer(p), nullptr) << c.asked;
    EXPECT_EQ(fake.Peer(p)->bufferedBytes, 0) << c.asked;
    EXPECT_EQ(fake.Peer(p)->readState, kTcpReadAwaitReceive) << c.asked;
    // Shows that no block of the message's size was allocated while it waited.
    EXPECT_LE(platform::sim::LiveBlockBytes(), 64 * 1024) << c.asked;
    auto receive = Receive(fake, channel, c.asked);
    for (int i = 0; i < 100 && receive->Result() == kNetResultPending; ++i) fake.Idle();
    EXPECT_EQ(receive->Result(), c.expected) << c.asked;
    if (c.expected == kNetResultDone) {
      EXPECT_TRUE(receive->buffer == big);
    }
    // The next header is read in step.
    auto next = Receive(fake, channel, 5);
    fake.Idle();
    EXPECT_EQ(next->Result(), kNetResultDone) << c.asked;
    EXPECT_EQ(next->buffer, Payload(5, 50)) << c.asked;
  }
}

// A receive whose data is null takes its message off the stream without storing it, and the length
// must still match. The cases cover a message already buffered, one arriving while the receive
// waits, one held back before its payload, and one of another length.
TEST_F(TcpPeersTest, ReceiveWithoutABufferDropsOneMessageAndKeepsTheNextInStep) {
  constexpr SInt32 kMegabyte = 1 << 20;
  struct Case {
    const char* what;
    bool receiveFirst;
    SInt32 asked;
    SInt32 sent;
    SInt32 expected;
  } cases[] = {
      {"buffered", false, 100, 100, kNetResultDone},
      {"pending before it came", true, 5000, 5000, kNetResultDone},
      {"past the allowance", false, kMegabyte, kMegabyte, kNetResultDone},
      {"other length", false, 99, 100, kNetErrLengthMismatch},
  };
  for (const Case& c : cases) {
    FakeTcpPeer fake;
    SInt32 channel = OpenChannel(fake, 1);
    // The block starts zeroed and data is not set, so the pointer stays null.
    Call* drop = NewCall();
    drop->block.callType = kNetCallReceive;
    drop->block.connection = channel;
    drop->block.length = c.asked;
    // Posts the receive either before the messages come or after they were read, as the case asks.
    auto post = [&] { drop->block.result = ReceiveTcpMessage(&fake.Context(), &drop->block); };
    if (c.receiveFirst) post();
    Feed(fake, Join({Data(1, Payload(size_t(c.sent), 4)), Data(1, Payload(6, 60))}));
    fake.Idle();
    if (!c.receiveFirst) post();
    for (int i = 0; i < 100 && drop->Result() == kNetResultPending; ++i) fake.Idle();
    EXPECT_EQ(drop->Result(), c.expected) << c.what;
    EXPECT_LE(platform::sim::LiveBlockBytes(), 64 * 1024) << c.what;
    auto next = Receive(fake, channel, 6);
    fake.Idle();
    EXPECT_EQ(next->Result(), kNetResultDone) << c.what;
    EXPECT_EQ(next->buffer, Payload(6, 60)) << c.what;
    EXPECT_EQ(fake.Peer()->bufferedBytes, 0) << c.what;
  }
}

TEST_F(TcpPeersTest, MessagesWithinTheAllowanceAreBufferedAndCounted) {
  TcpSettings().bufferedAllowance = 100;
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 1);
  // 60 + 40 reaches the allowance of 100 exactly and is still buffered. The third message would
  // make 101, so the reader stops before its single byte.
  Feed(fake, Join({Data(1, Payload(60, 1)), Data(1, Payload(40, 2)), Data(1, Payload(1, 3))}));
  fake.Idle();
  EXPECT_EQ(fake.Peer()->bufferedBytes, 100);
  EXPECT_EQ(fake.Peer()->readState, kTcpReadAwaitReceive);
  EXPECT_EQ(Receive(fake, channel, 60)->buffer, Payload(60, 1));
  EXPECT_EQ(fake.Peer()->bufferedBytes, 40);
  EXPECT_EQ(Receive(fake, channel, 40)->buffer, Payload(40, 2));
  auto last = Receive(fake, channel, 1);
  fake.Idle();
  EXPECT_EQ(last->Result(), kNetResultDone);
  EXPECT_EQ(fake.Peer()->bufferedBytes, 0);
}

TEST_F(TcpPeersTest, NoMemoryForAMessageEndsThePeerAsAConnectionFailure) {
  FakeTcpPeer fake;
  SInt32 channel = OpenChannel(fake, 1);
  SInt32 other = OpenChannel(fake, 2);
  auto receive = Receive(fake, other, 4);
  Feed(fake, Data(1, Payload(10)));
  // Armed just around the step that reads the message, after the channels, the calls and the input
  // are in place. With no receive on that channel, the message needs a buffer of its own, and the
  // failure ends the whole peer, including the receive on the other channel.
  platform::sim::FailAllocationAfter(1);
  fake.Idle();
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(fake.Peer(), nullptr);
  EXPECT_EQ(receive->Result(), kNetErrConnectionFailed);
  // The peer is gone, but the host still knows the channel and has to close it.
  EXPECT_EQ(ChannelOf(channel)->state, kTcpChannelDead);
}

TEST_F(TcpPeersTest, ReopenHeaderOpensTheChannelAndSwallowsNoPayload) {
  FakeTcpPeer fake;
  // Taken as a payload length, the value 1111 would swallow the data block of 32 bytes behind it
  // and leave the receive waiting.
  Feed(fake, Join({Header(kTcpHeaderReopen, 4, kTcpReopenValue), Data(4, Payload(20, 6))}));
  SInt32 channel = fake.Poll();
  ASSERT_NE(channel, 0);
  EXPECT_TRUE(fake.Peer()->reopened);
  auto receive = Receive(fake, channel, 20);
  fake.Idle();
  EXPECT_EQ(receive->Result(), kNetResultDone);
  EXPECT_EQ(receive->buffer, Payload(20, 6));
}

TEST_F(TcpPeersTest, MergeHandsTheReopenedConnectionToTheOlderPeerOnlyWhenSwitchedOn) {
  for (bool mergeOn : {false, true}) {
    ResetTcpComponentForTests();
    TcpSettings().mergeReopened = mergeOn;
    FakeTcpPeer fake;
    SInt32 kept = OpenChannel(fake, 1, 0);
    fake.Idle();
    // The address must match that of the first connection, because a merge looks for an older peer
    // of the same client.
    int again = fake.Connect(0x7F000001);
    Feed(fake, Header(kTcpHeaderReopen, 1, kTcpReopenValue), again);
    SInt32 handed = fake.Poll();
    ASSERT_NE(handed, 0);
    NetComponentCallBlock merge = {};
    merge.callType = kNetCallPoll;
    merge.length = kNetMergeLength;
    // The merge names the channel and the peer by the ids that a poll would give: the handed-over
    // channel here and the new peer in the node field.
    merge.connection = handed;
    merge.node = fake.Peer(again)->ref;
    SInt32 merged = MergeTcpPeer(&fake.Context(), &merge);
    if (!mergeOn) {
      EXPECT_EQ(merged, 0);
      EXPECT_NE(ChannelOf(handed), nullptr) << "a new client process takes it";
      EXPECT_NE(fake.Peer(0), nullptr);
      continue;
    }
    EXPECT_EQ(merged, 1);
    EXPECT_EQ(ChannelOf(handed), nullptr);
    EXPECT_TRUE(fake.Closed(0)) << "the older peer's own connection is released";
    // The older peer and its channel go on over the new connection.
    ASSERT_NE(fake.Peer(again), nullptr);
    // The older peer lives on with the new connection's socket, so the kept channel's peer is now
    // the one found under the new connection. The host's id for the channel stays valid
    // throughout.
    EXPECT_EQ(ChannelOf(kept)->peer, fake.Peer(again));
    auto receive = Receive(fake, kept, 3);
    // Arrives on the new connection with wire id 1, the id of the kept channel, and so reaches the
    // receive posted on it.
    Feed(fake, Data(1, Payload(3, 8)), again);
    fake.Idle();
    EXPECT_EQ(receive->Result(), kNetResultDone);
    size_t before = fake.Written(again).size();
    auto send = Send(fake, kept, Payload(4));
    fake.Idle();
    EXPECT_EQ(send->Result(), kNetResultDone);
    Bytes written = fake.Written(again);
    EXPECT_EQ(Tail(written, before), Data(1, Payload(4)));
  }
}

TEST_F(TcpPeersTest, ClientAddressOfAChannel) {
  FakeTcpPeer fake;
  int c = fake.Connect(0xC0A80105);
  SInt32 channel = OpenChannel(fake, 1, c);
  NetComponentCallBlock block = {};
  block.connection = channel;
  block.optionValue = 5;
  EXPECT_EQ(GetTcpClientAddress(&fake.Context(), &block), kNetResultDone);
  EXPECT_EQ(UInt32(block.optionValue), 0xC0A80105u);
  block.connection = 987654;
  // Set again to a known value, so that an unknown connection can be seen to leave the field
  // alone.
  block.optionValue = 5;
  EXPECT_EQ(GetTcpClientAddress(&fake.Context(), &block), kNetResultDone);
  EXPECT_EQ(block.optionValue, 5) << "left as it is";
}

TEST_F(TcpPeersTest, AcceptAnswersTheClientAddressAndPort) {
  TcpComponentContext context;
  TcpEndpoint* endpoint = NewTcpEndpoint();
  ASSERT_NE(endpoint, nullptr);
  NetComponentCallBlock block = {};
  EXPECT_EQ(AcceptTcpPeer(&context, &block, endpoint, 0x0A000002, 4242), kNetResultDone);
  EXPECT_EQ(block.address, intptr_t(0x0A000002));
  EXPECT_EQ(block.optionValue, 4242);
  ASSERT_NE(context.firstPeer, nullptr);
  // The id the peer was given must lead back to the same object, since the host names peers by id.
  EXPECT_EQ(FindTcpObject(context.firstPeer->ref, TcpObjectKind::kPeer), context.firstPeer);
  // Frees the peer together with the endpoint it took over, so the test does not dispose of the
  // endpoint itself.
  ReleaseTcpPeers(&context);
  EXPECT_EQ(context.firstPeer, nullptr);
}

// A blocking client socket of the test, with a time-out so that a fault
// fails the test instead of hanging it.
int ConnectLoopbackClient(UInt16 port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  timeval limit = {5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    // Closes the descriptor before reporting failure, so the caller has nothing to clean up when
    // it gets -1.
    close(fd);
    return -1;
  }
  return fd;
}

Bytes ReadExactly(int fd, size_t count) {
  Bytes bytes(count);
  // MSG_WAITALL waits for the full count but still returns less at end of stream or on the
  // time-out. The result is cut to what came, and to nothing on an error, so a comparison fails on
  // missing bytes.
  ssize_t got = recv(fd, bytes.data(), count, MSG_WAITALL);
  bytes.resize(got < 0 ? 0 : size_t(got));
  return bytes;
}

TEST_F(TcpPeersTest, WholeMessagesBothWaysOverALoopbackConnection) {
  TcpEndpoint* listener = NewTcpEndpoint();
  ASSERT_NE(listener, nullptr);
  ASSERT_EQ(EndpointCreateSocket(listener, kTcpFamilyInet, kTcpSocketListen, kTcpProtocolPlain), 0);
  // Port 0 lets the system choose a free port, which getsockname then reads back for the client.
  ASSERT_EQ(EndpointBindAndListen(listener, 0, INADDR_LOOPBACK), 0);
  sockaddr_in bound = {};
  socklen_t boundLength = sizeof bound;
  ASSERT_EQ(
      getsockname(EndpointDescriptor(listener), reinterpret_cast<sockaddr*>(&bound), &boundLength),
      0);
  // The connect completes against the listener's queue before anything accepts it, which is why
  // one thread can play both sides.
  int client = ConnectLoopbackClient(ntohs(bound.sin_port));
  ASSERT_GE(client, 0);
  TcpEndpoint* accepted = nullptr;
  UInt32 clientAddress = 0;
  UInt16 clientPort = 0;
  ASSERT_EQ(EndpointAccept(listener, &accepted, &clientAddress, &clientPort, nullptr), 0);
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(clientAddress, UInt32(INADDR_LOOPBACK));

  TcpComponentContext context;
  std::strcpy(context.serverName, "Loop");
  NetComponentCallBlock poll = {};
  ASSERT_EQ(AcceptTcpPeer(&context, &poll, accepted, clientAddress, clientPort), kNetResultDone);
  // Plays one round of the host: steps the peers, then takes a new channel if there is one, and
  // answers its id or 0.
  auto step = [&] {
    NetComponentCallBlock block = {};
    block.state = kNetIdleState;
    StepTcpPeers(&context, &block);
    return HandOverTcpChannel(&context, &block) == kNetResultDone ? SInt32(block.connection) : 0;
  };
  step();
  Bytes greeting = ReadExactly(client, 72);
  ASSERT_EQ(greeting.size(), 72u);
  // Length 72, version 2 and the name's length 4, each as it lies on the wire, then the name.
  EXPECT_EQ(Bytes(greeting.begin(), greeting.begin() + 13),
            (Bytes{0, 0, 0, 72, 0, 0, 0, 2, 4, 'L', 'o', 'o', 'p'}));

  Bytes request = Payload(4000, 1);
  Bytes opened = Join({Header(kTcpHeaderOpen, 9, 0), Data(9, request)});
  ASSERT_EQ(send(client, opened.data(), opened.size(), MSG_NOSIGNAL), ssize_t(opened.size()));
  SInt32 channel = 0;
  // Bytes on a real socket may need several rounds to arrive, so each wait in this test repeats
  // the step up to 100 times.
  for (int i = 0; i < 100 && !channel; ++i) channel = step();
  ASSERT_NE(channel, 0);
  NetComponentCallBlock receive = {};
  Bytes into(request.size());
  receive.connection = channel;
  receive.data = into.data();
  receive.length = SInt32(into.size());
  receive.result = ReceiveTcpMessage(&context, &receive);
  for (int i = 0; i < 100 && receive.result == kNetResultPending; ++i) step();
  EXPECT_EQ(receive.result, kNetResultDone);
  EXPECT_EQ(into, request);

  Bytes reply = Payload(7000, 2);
  NetComponentCallBlock sendCall = {};
  sendCall.connection = channel;
  sendCall.data = reply.data();
  sendCall.length = SInt32(reply.size());
  sendCall.result = SendTcpMessage(&context, &sendCall);
  for (int i = 0; i < 100 && sendCall.result == kNetResultPending; ++i) step();
  EXPECT_EQ(sendCall.result, kNetResultDone);
  EXPECT_EQ(ReadExactly(client, 12 + reply.size()), Data(9, reply));

  // The client closes the channel, then the connection.
  Bytes closing = Header(kTcpHeaderClose, 9, 0);
  ASSERT_EQ(send(client, closing.data(), closing.size(), MSG_NOSIGNAL), 12);
  close(client);
  for (int i = 0; i < 100 && context.firstPeer; ++i) step();
  EXPECT_EQ(context.firstPeer, nullptr);
  NetComponentCallBlock closeCall = {};
  closeCall.connection = channel;
  // The connection is gone, but the dead channel still belongs to the host until this close
  // releases it.
  EXPECT_EQ(CloseTcpChannel(&context, &closeCall), kNetResultDone);
  ReleaseTcpPeers(&context);
  // The listener is the test's own; the accepted endpoint went to the peer and was released with
  // it.
  DisposeTcpEndpoint(listener);
}

// The receives the socket layer makes, per descriptor.
std::map<int, int>& QuietRecvCounts() {
  static std::map<int, int> counts;
  return counts;
}

ssize_t QuietCountingRecv(int fd, void* buffer, size_t count, int flags) {
  // Counts the attempt before it is made, so a receive that finds nothing to read counts as well.
  ++QuietRecvCounts()[fd];
  return ::recv(fd, buffer, count, flags);
}

bool QuietReadable(int fd, int timeoutMs) {
  pollfd ready{fd, POLLIN, 0};
  // True as well when poll reports a hang-up or an error on the descriptor. A time-out of 0 asks
  // without waiting.
  return ::poll(&ready, 1, timeoutMs) == 1;
}

// Two clients over loopback, stepped as the main loop steps them (the event
// wait, the peers, the watches armed again): the one that sends is read, the
// silent one never is, and its keepalive still leaves on the tick it is due.
TEST_F(TcpPeersTest, AQuietWatchedPeerIsNotReadAndItsKeepaliveLeavesOnTime) {
  SocketCalls().recv = QuietCountingRecv;
  QuietRecvCounts().clear();
  TcpEndpoint* listener = NewTcpEndpoint();
  ASSERT_NE(listener, nullptr);
  ASSERT_EQ(EndpointCreateSocket(listener, kTcpFamilyInet, kTcpSocketListen, kTcpProtocolPlain), 0);
  ASSERT_EQ(EndpointBindAndListen(listener, 0, INADDR_LOOPBACK), 0);
  const UInt16 port = EndpointLocalPort(listener);
  TcpComponentContext context;
  std::strcpy(context.serverName, "Quiet");
  context.keepaliveThird = 20;  // a keepalive after 1,200 quiet ticks
  int clients[2] = {ConnectLoopbackClient(port), ConnectLoopbackClient(port)};
  TcpEndpoint* accepted[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_GE(clients[i], 0);
    // Waits until the connection is in the listener's queue, so that the accept below finds one.
    ASSERT_TRUE(QuietReadable(EndpointDescriptor(listener), 5000));
    UInt32 address = 0;
    UInt16 from = 0;
    ASSERT_EQ(EndpointAccept(listener, &accepted[i], &address, &from, nullptr), 0);
    ASSERT_NE(accepted[i], nullptr);
    ASSERT_GE(accepted[i]->watchId, 0) << "the test needs watched sockets";
    NetComponentCallBlock poll = {};
    ASSERT_EQ(AcceptTcpPeer(&context, &poll, accepted[i], address, from), kNetResultDone);
  }
  const int talker = EndpointDescriptor(accepted[0]);
  const int silent = EndpointDescriptor(accepted[1]);
  // Accepted peers are appended to the list, so the second connection is the last peer.
  TcpPeer* silentPeer = context.lastPeer;
  // The order matters: serving the descriptors notes which sockets have something, the step reads
  // those, and arming the watches again lets the next pass hear of new input.
  auto pass = [&] {
    platform::ServeReadyDescriptors();
    NetComponentCallBlock block = {};
    block.state = kNetIdleState;
    StepTcpPeers(&context, &block);
    const SInt32 handed =
        HandOverTcpChannel(&context, &block) == kNetResultDone ? SInt32(block.connection) : 0;
    RearmEndpointWatches();
    return handed;
  };
  pass();
  // Empties both clients of the greeting, so that anything readable on the silent one later is its
  // keepalive.
  for (int client : clients) ASSERT_EQ(ReadExactly(client, 72).size(), 72u);
  const UInt32 silentSince = silentPeer->timeBase;

  // Forgets the receives made while the peers were set up; the checks below count from here.
  QuietRecvCounts().clear();
  const Bytes opened = Join({Header(kTcpHeaderOpen, 3, 0), Data(3, Payload(40, 5))});
  ASSERT_EQ(send(clients[0], opened.data(), opened.size(), MSG_NOSIGNAL), ssize_t(opened.size()));
  // Waits until the bytes have reached the server's side, since sending and arriving are separate
  // moments even over loopback.
  ASSERT_TRUE(QuietReadable(talker, 5000));
  // A pass that steps the silent peer at all shows in its pass mark.
  int silentSteps = 0;
  auto stepsSilent = [&] {
    if (silentPeer->steppedInPass == context.peerPass) ++silentSteps;
  };
  SInt32 channel = 0;
  // The clock stands still during these 50 passes, so no timer falls due and the silent peer has
  // no reason to be stepped.
  for (int i = 0; i < 50; ++i) {
    const SInt32 handed = pass();
    if (!channel) channel = handed;
    stepsSilent();
  }
  EXPECT_EQ(silentSteps, 0) << "a pass over quiet peers steps them";
  EXPECT_NE(channel, 0);
  EXPECT_GE(QuietRecvCounts()[talker], 1);
  EXPECT_LE(QuietRecvCounts()[talker], 3) << "read again and again after it was emptied";
  // A descriptor that was not received from has no entry in the map, and the lookup then gives 0.
  EXPECT_EQ(QuietRecvCounts()[silent], 0) << "a silent client is read at every pass";

  UInt32 keepaliveAt = 0;
  for (int tick = 0; tick < 1300 && !keepaliveAt; ++tick) {
    clock_.AdvanceTicks(1);
    pass();
    stepsSilent();
    if (QuietReadable(clients[1], 0)) keepaliveAt = TickCount();
  }
  // Measured from the silent peer's own time base: the interval of 1,200 ticks plus one, as for a
  // peer that is stepped on every pass.
  EXPECT_EQ(keepaliveAt - silentSince, 1201u);
  // Only the passes on which a timer of a peer was due.
  EXPECT_LE(silentSteps, 3);
  EXPECT_EQ(ReadExactly(clients[1], 12), (Bytes{249, 0, 0, 0, 0, 0, 0x04, 0xB0, 1, 2, 3, 4}));
  // Sending the keepalive must not have led to a read of the silent socket either.
  EXPECT_EQ(QuietRecvCounts()[silent], 0);

  for (int client : clients) close(client);
  ReleaseTcpPeers(&context);
  DisposeTcpEndpoint(listener);
}

}  // namespace
}  // namespace server
