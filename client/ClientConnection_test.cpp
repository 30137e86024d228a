// The client end of the transport against bytes written by hand: what the
// server sends is fed through one end of a socket pair, what the client
// writes is read back from it and compared byte for byte.
#include "client/ClientConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace q7client {
namespace {

using Bytes = std::vector<UInt8>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Zeros(size_t n) { return Bytes(n, 0); }

// The greeting of a server named "Q7 Server": length 72, version 2, the
// name with its length byte, zeros to the end.
const Bytes kGreeting = Bytes{0, 0, 0, 72, 0, 0, 0, 2, 9} + Text("Q7 Server") + Zeros(54);

class ClientConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock_);
    Fresh();
  }
  void TearDown() override {
    if (server_ >= 0) ::close(server_);
    platform::SetClock(nullptr);
  }

  // A new client over a new socket pair.
  void Fresh(ConnectionLimits limits = {}, int type = SOCK_STREAM) {
    client_ = std::make_unique<ClientConnection>(limits);
    Pair(type);
  }

  // The client takes one end; the test plays the server on the other.
  void Pair(int type) {
    if (server_ >= 0) ::close(server_);
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, type, 0, ends), 0);
    server_ = ends[1];
    (void)fcntl(server_, F_SETFL, O_NONBLOCK);
    client_->Adopt(ends[0]);
  }

  void ServerWrites(const Bytes& bytes) {
    ASSERT_EQ(::send(server_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
  }

  // Everything the client has written so far.
  Bytes ServerReads() {
    Bytes all;
    UInt8 chunk[4096];
    ssize_t got;
    while ((got = ::recv(server_, chunk, sizeof chunk, 0)) > 0)
      all.insert(all.end(), chunk, chunk + got);
    return all;
  }

  void Greet() {
    ServerWrites(kGreeting);
    client_->Pump(0);
    ASSERT_EQ(client_->state(), ConnectionState::kReady);
  }

  Bytes Take(UInt16 channel) {
    Bytes message;
    EXPECT_TRUE(client_->TakeMessage(channel, &message));
    return message;
  }

  platform::ManualClock clock_;
  std::unique_ptr<ClientConnection> client_;
  int server_ = -1;
};

TEST_F(ClientConnectionTest, GreetingIsCheckedBeforeAnythingFlows) {
  struct Case {
    const char* what;
    Bytes greeting;
    ConnectionState state;
    CloseReason reason;
    std::string name;
  };
  const std::string longest(63, 'n');
  const Case cases[] = {
      {"named server", kGreeting, ConnectionState::kReady, CloseReason::kNone, "Q7 Server"},
      {"63-character name", Bytes{0, 0, 0, 72, 0, 0, 0, 2, 63} + Text(longest),
       ConnectionState::kReady, CloseReason::kNone, longest},
      {"empty name", Bytes{0, 0, 0, 72, 0, 0, 0, 2, 0} + Zeros(63), ConnectionState::kReady,
       CloseReason::kNone, ""},
      {"length 71", Bytes{0, 0, 0, 71, 0, 0, 0, 2, 0} + Zeros(63), ConnectionState::kClosed,
       CloseReason::kBadGreeting, ""},
      {"version 3", Bytes{0, 0, 0, 72, 0, 0, 0, 3, 0} + Zeros(63), ConnectionState::kClosed,
       CloseReason::kBadGreeting, ""},
      {"name length past 63", Bytes{0, 0, 0, 72, 0, 0, 0, 2, 64} + Zeros(63),
       ConnectionState::kClosed, CloseReason::kBadGreeting, ""},
      {"refused by the address filter", Zeros(8), ConnectionState::kClosed, CloseReason::kRefused,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ServerWrites(c.greeting);
    client_->Pump(0);
    EXPECT_EQ(client_->state(), c.state);
    EXPECT_EQ(client_->closeReason(), c.reason);
    EXPECT_EQ(client_->serverName(), c.name);
  }
}

TEST_F(ClientConnectionTest, NothingIsWrittenBeforeTheGreeting) {
  const UInt16 channel = client_->OpenChannel();
  ASSERT_EQ(channel, 1);
  client_->Pump(0);
  EXPECT_TRUE(ServerReads().empty());
  ServerWrites(kGreeting);
  client_->Pump(0);
  EXPECT_EQ(ServerReads(), (Bytes{1, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4}));
}

TEST_F(ClientConnectionTest, EveryHeaderKindByTheByte) {
  Greet();
  struct Case {
    const char* what;
    std::function<void(ClientConnection&)> act;
    Bytes written;
  };
  const Case cases[] = {
      {"open",
       [](ClientConnection& c) { EXPECT_EQ(c.OpenChannel(), 1); },
       {1, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4}},
      {"re-open",
       [](ClientConnection& c) { EXPECT_EQ(c.OpenChannel(true), 2); },
       {66, 0, 0, 2, 0, 0, 0x04, 0x57, 1, 2, 3, 4}},
      {"data",
       [](ClientConnection& c) { EXPECT_TRUE(c.Send(2, "abc", 3)); },
       {3, 0, 0, 2, 0, 0, 0, 3, 1, 2, 3, 4, 'a', 'b', 'c'}},
      {"empty data",
       [](ClientConnection& c) { EXPECT_TRUE(c.Send(1, "", 0)); },
       {3, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4}},
      {"close",
       [](ClientConnection& c) { EXPECT_TRUE(c.CloseChannel(1)); },
       {2, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4}},
      {"keepalive, off",
       [](ClientConnection& c) { c.SendKeepalive(); },
       {249, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act(*client_);
    client_->Pump(0);
    EXPECT_EQ(ServerReads(), c.written);
  }
}

// Messages queued together leave in one write: a socket that keeps record
// boundaries shows each write as one record.
TEST_F(ClientConnectionTest, TwoMessagesLeaveInOneWrite) {
  Fresh({}, SOCK_SEQPACKET);
  Greet();
  const UInt16 channel = client_->OpenChannel();
  client_->Pump(0);
  ASSERT_EQ(ServerReads().size(), 12u);

  ASSERT_TRUE(client_->Send(channel, "header", 6));
  ASSERT_TRUE(client_->Send(channel, "twenty bytes of body", 20));
  client_->Pump(0);
  UInt8 record[256];
  const ssize_t got = ::recv(server_, record, sizeof record, 0);
  const Bytes expected = Bytes{3, 0, 0, 1, 0, 0, 0, 6, 1, 2, 3, 4} + Text("header") +
                         Bytes{3, 0, 0, 1, 0, 0, 0, 20, 1, 2, 3, 4} + Text("twenty bytes of body");
  ASSERT_EQ(got, 50);
  EXPECT_EQ(Bytes(record, record + got), expected);
}

// One stream from the server, fed whole, in fives and byte by byte: every
// split gives the same messages.
TEST_F(ClientConnectionTest, ServerStreamGivesWholeMessagesAtEverySplit) {
  const Bytes stream = Bytes{3, 0, 0, 1, 0, 0, 0, 5, 1, 2, 3, 4} + Text("hello") +
                       // a message for a channel we never opened is skipped whole
                       Bytes{3, 0, 0, 9, 0, 0, 0, 4, 1, 2, 3, 4} + Text("lost") +
                       // a control header carries no payload, whatever its length says
                       Bytes{1, 0, 0, 7, 0, 0, 0, 5, 1, 2, 3, 4} +
                       // all four marker bytes wrong: the header is dropped
                       Bytes{3, 0, 0, 1, 0, 0, 0, 2, 9, 9, 9, 9} +
                       // one marker byte in place is enough
                       Bytes{3, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4} + Text("two") +
                       Bytes{3, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4} +  // an empty message
                       Bytes{2, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4};   // the server closes channel 1
  for (size_t step : {stream.size(), size_t(5), size_t(1)}) {
    SCOPED_TRACE(step);
    Fresh();
    Greet();
    ASSERT_EQ(client_->OpenChannel(), 1);
    ASSERT_EQ(client_->OpenChannel(), 2);
    for (size_t at = 0; at < stream.size(); at += step) {
      ServerWrites(Bytes(stream.begin() + at, stream.begin() + std::min(at + step, stream.size())));
      client_->Pump(0);
    }
    ASSERT_EQ(client_->state(), ConnectionState::kReady);
    ASSERT_EQ(client_->QueuedMessages(1), 2u);
    EXPECT_EQ(Take(1), Text("hello"));
    EXPECT_EQ(Take(1), Bytes{});
    ASSERT_EQ(client_->QueuedMessages(2), 1u);
    EXPECT_EQ(Take(2), Text("two"));
    EXPECT_TRUE(client_->ChannelClosedByServer(1));
    EXPECT_FALSE(client_->ChannelOpen(1));
    EXPECT_FALSE(client_->Send(1, "x", 1));
    EXPECT_TRUE(client_->ChannelOpen(2));
  }
}

TEST_F(ClientConnectionTest, HeadersTheStreamCannotGoOnAfterEndIt) {
  struct Case {
    const char* what;
    bool withChannel;
    Bytes header;
    CloseReason reason;
  };
  const Case cases[] = {
      {"announced past the message limit",
       true,
       {3, 0, 0, 1, 0, 0, 0, 101, 1, 2, 3, 4},
       CloseReason::kTooLarge},
      {"negative length",
       true,
       {3, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xF0, 1, 2, 3, 4},
       CloseReason::kBadHeader},
      {"no marker byte and no channel",
       false,
       {3, 0, 0, 1, 0, 0, 0, 1, 9, 9, 9, 9},
       CloseReason::kBadHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh({.maxMessageBytes = 100});
    Greet();
    if (c.withChannel) {
      ASSERT_EQ(client_->OpenChannel(), 1);
    }
    ServerWrites(c.header);
    client_->Pump(0);
    EXPECT_EQ(client_->state(), ConnectionState::kClosed);
    EXPECT_EQ(client_->closeReason(), c.reason);
  }
}

TEST_F(ClientConnectionTest, MessagesNotTakenCountAgainstTheBufferedLimit) {
  Fresh({.maxBufferedBytes = 100});
  Greet();
  ASSERT_EQ(client_->OpenChannel(), 1);
  const Bytes sixty = Bytes{3, 0, 0, 1, 0, 0, 0, 60, 1, 2, 3, 4} + Zeros(60);
  ServerWrites(sixty);
  client_->Pump(0);
  ASSERT_EQ(client_->QueuedMessages(1), 1u);
  Bytes message;
  ASSERT_TRUE(client_->TakeMessage(1, &message));
  ServerWrites(sixty + sixty);  // the first fits once taken; the second does not
  client_->Pump(0);
  EXPECT_EQ(client_->closeReason(), CloseReason::kTooLarge);
  EXPECT_EQ(client_->QueuedMessages(1), 1u) << "what arrived whole stays takeable";
}

TEST_F(ClientConnectionTest, KeepaliveAnswersTheServerAndFillsSilence) {
  Greet();
  struct Step {
    UInt32 serverInterval;  // 0: no keepalive from the server in this step
    UInt32 advanceTicks;
    UInt32 answered;  // the interval our keepalive carries, 0 for none
  };
  const Step steps[] = {
      {1200, 0, 1200},  // the server's interval becomes ours, and we answer
      {600, 0, 600},    // a smaller one lowers it
      {2000, 0, 600},   // a larger one does not raise it
      {0, 600, 0},      // one interval of silence is not yet too long
      {0, 1, 600},      // past it we send one of our own
      {0, 1, 0},        // which counts as activity
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.serverInterval * 10000 + s.advanceTicks);
    if (s.serverInterval) {
      Bytes header{249, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
      header[4] = UInt8(s.serverInterval >> 24);
      header[5] = UInt8(s.serverInterval >> 16);
      header[6] = UInt8(s.serverInterval >> 8);
      header[7] = UInt8(s.serverInterval);
      ServerWrites(header);
    }
    clock_.AdvanceTicks(s.advanceTicks);
    client_->Pump(0);
    Bytes expected;
    if (s.answered)
      expected = {249, 0, 0, 0, 0, 0, UInt8(s.answered >> 8), UInt8(s.answered), 1, 2, 3, 4};
    EXPECT_EQ(ServerReads(), expected);
  }
  EXPECT_EQ(client_->state(), ConnectionState::kReady);
}

TEST_F(ClientConnectionTest, ChannelIdsAreOursAndNeverZero) {
  Greet();
  EXPECT_EQ(client_->OpenChannel(), 1);
  EXPECT_EQ(client_->OpenChannel(), 2);
  ASSERT_TRUE(client_->CloseChannel(1));
  EXPECT_EQ(client_->OpenChannel(), 3) << "a closed id is not reused at once";
  EXPECT_FALSE(client_->Send(1, "x", 1));
  EXPECT_FALSE(client_->CloseChannel(1));
  EXPECT_FALSE(client_->Send(7, "x", 1));
  client_->Pump(0);
  ServerReads();

  // A channel the server closed is forgotten without a header of ours.
  ServerWrites({2, 0, 0, 2, 0, 0, 0, 0, 1, 2, 3, 4});
  client_->Pump(0);
  ASSERT_TRUE(client_->CloseChannel(2));
  client_->Pump(0);
  EXPECT_TRUE(ServerReads().empty());
}

TEST_F(ClientConnectionTest, TheEndOfTheStreamClosesButKeepsWhatArrived) {
  Greet();
  ASSERT_EQ(client_->OpenChannel(), 1);
  ServerWrites(Bytes{3, 0, 0, 1, 0, 0, 0, 2, 1, 2, 3, 4} + Text("ok"));
  ::shutdown(server_, SHUT_WR);
  client_->Pump(0);
  client_->Pump(0);
  EXPECT_EQ(client_->state(), ConnectionState::kClosed);
  EXPECT_EQ(client_->closeReason(), CloseReason::kPeerClosed);
  EXPECT_FALSE(client_->ChannelOpen(1));
  EXPECT_EQ(Take(1), Text("ok"));
  EXPECT_EQ(client_->OpenChannel(), 0);
}

// Over TCP on 127.0.0.1: a listener of the test plays the server.
TEST(ClientConnectionTcpTest, ConnectsGreetsAndExchanges) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  ASSERT_EQ(::listen(listener, 4), 0);

  ClientConnection client;
  ASSERT_TRUE(client.Connect("127.0.0.1", ntohs(address.sin_port)));
  const int server = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(server, 0);
  ASSERT_EQ(::send(server, kGreeting.data(), kGreeting.size(), 0), 72);
  ASSERT_TRUE(client.PumpUntil([&] { return client.state() == ConnectionState::kReady; }, 10000));
  EXPECT_EQ(client.serverName(), "Q7 Server");

  const UInt16 channel = client.OpenChannel();
  ASSERT_TRUE(client.Send(channel, "ping", 4));
  client.Pump(0);
  UInt8 got[28];
  ASSERT_EQ(::recv(server, got, sizeof got, MSG_WAITALL), 28);
  const Bytes expected =
      Bytes{1, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4} + Bytes{3, 0, 0, 1, 0, 0, 0, 4, 1, 2, 3, 4};
  EXPECT_EQ(Bytes(got, got + 28), expected + Text("ping"));
  const Bytes reply = Bytes{3, 0, 0, 1, 0, 0, 0, 4, 1, 2, 3, 4} + Text("pong");
  ASSERT_EQ(::send(server, reply.data(), reply.size(), 0), 16);
  ASSERT_TRUE(client.PumpUntil([&] { return client.QueuedMessages(channel) == 1; }, 10000));
  ::close(server);

  // A port where nobody listens any more refuses the connect.
  ::close(listener);
  ClientConnection refused;
  if (refused.Connect("127.0.0.1", ntohs(address.sin_port)))
    refused.PumpUntil([] { return false; }, 10000);
  EXPECT_EQ(refused.state(), ConnectionState::kClosed);
  EXPECT_EQ(refused.closeReason(), CloseReason::kConnectFailed);

  ClientConnection unparsed;
  EXPECT_FALSE(unparsed.Connect("localhost", 1));
  EXPECT_EQ(unparsed.closeReason(), CloseReason::kConnectFailed);
}

}  // namespace
}  // namespace q7client
