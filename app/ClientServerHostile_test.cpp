// Hostile input to the running q7server over real sockets: each row puts a
// connection in a state (logged out, logged in as a full or an API client),
// sends what no well-behaved client sends, and checks the answer; after
// every row a request on another connection must still be served.
//
// One server serves the whole table, with its caps set low in the settings
// file so that the rows reach them quickly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SecureServerForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/ClientConnection.h"
#include "client/ClientSession.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::RawPeer;
using apptest::ServerHarness;
using q7client::Bytes;
using q7client::ClientSession;

constexpr int kChannelCap = 4;
constexpr int kRegistrationCap = 2;
constexpr int kWaitingCap = 2;
// Bodies after log-in; before it the default, 4,096 bytes, holds.
constexpr int kLoggedInBodyCap = 65536;

// A row's connection: one machine with one channel whose session did the
// handshake and log-in its state asks for; the row then writes raw request
// messages on the channel and reads what comes back.
class HostileClient {
 public:
  enum class State { kLoggedOut, kFull, kApi };

  ::testing::AssertionResult Open(UInt16 port, State state) {
    if (!machine_.Connect("127.0.0.1", port) ||
        !machine_.PumpUntil([&] { return machine_.state() == q7client::ConnectionState::kReady; },
                            ServerHarness::kClientWaitMs))
      return ::testing::AssertionFailure() << "no connection";
    channel_ = machine_.OpenChannel();
    q7client::SessionOptions options;
    options.api = state == State::kApi;
    options.timeoutMs = ServerHarness::kClientWaitMs;
    options.pumpWaitMs = 20;
    session_ = std::make_unique<ClientSession>(q7client::ChannelPipe(&machine_, channel_), options);
    if (!session_->ReadStatus()) return ::testing::AssertionFailure() << "no status word";
    if (session_->status() != 0)
      return ::testing::AssertionFailure() << "status " << session_->status();
    if (state == State::kLoggedOut) return ::testing::AssertionSuccess();
    q7client::HandshakeAnswer answer;
    SInt16 result = -1;
    if (!session_->Handshake(true, &answer) || !session_->Login("Designer", "", &result))
      return ::testing::AssertionFailure()
             << "log-in: " << q7client::DescribeSessionError(session_->lastError());
    if (result != 0) return ::testing::AssertionFailure() << "log-in answered " << result;
    return ::testing::AssertionSuccess();
  }

  // A request header with any length, then the body when there is one
  // (masked as the connection asks).
  bool SendRequest(SInt16 code, SInt32 length, Bytes body) {
    if (!machine_.Send(channel_, q7client::EncodeRequestHeader(code, length).data(), 6))
      return false;
    if (body.empty()) return true;
    q7client::XorMask(body.data(), body.size(), session_->mask());
    return machine_.Send(channel_, body.data(), body.size());
  }

  struct Answer {
    bool replied = false;
    SInt16 error = 0;
    SInt32 length = 0;
    Bytes data;           // unmasked
    bool closed = false;  // the channel or the connection
  };
  // The reply that comes next (its header, and its data when the length is
  // above 0), or the close.
  Answer Read() {
    Answer answer;
    Bytes message;
    if (TakeNext(&message) && message.size() == 6) {
      answer.replied = true;
      answer.error = SInt16(platform::ReadBE16(message.data()));
      answer.length = SInt32(platform::ReadBE32(message.data() + 2));
      if (answer.length > 0 && TakeNext(&answer.data))
        q7client::XorMask(answer.data.data(), answer.data.size(), session_->mask());
      return answer;
    }
    answer.closed = machine_.ChannelClosedByServer(channel_) ||
                    machine_.state() == q7client::ConnectionState::kClosed;
    return answer;
  }

  q7client::ClientConnection& machine() { return machine_; }
  ClientSession& session() { return *session_; }

 private:
  // The next message of the channel, once it came (false at a close or the
  // time limit).
  bool TakeNext(Bytes* message) {
    machine_.PumpUntil(
        [&] {
          return machine_.QueuedMessages(channel_) > 0 ||
                 machine_.ChannelClosedByServer(channel_) ||
                 machine_.state() == q7client::ConnectionState::kClosed;
        },
        ServerHarness::kClientWaitMs);
    return machine_.TakeMessage(channel_, message);
  }

  q7client::ClientConnection machine_;
  UInt16 channel_ = 0;
  std::unique_ptr<ClientSession> session_;
};
using State = HostileClient::State;

// A new connection is served a protocol check. Processes that a row left
// behind end once their connection is gone, which may take a few passes of
// the server: a connection refused for the process cap meanwhile is tried
// again, within the time limit.
::testing::AssertionResult ServerStillAnswers(UInt16 port) {
  const long long deadline = apptest::MonotonicMilliseconds() + ServerHarness::kClientWaitMs;
  for (;;) {
    q7client::SessionOptions options;
    options.timeoutMs = ServerHarness::kClientWaitMs;
    options.pumpWaitMs = 20;
    ClientSession session(options);
    if (!session.Connect("127.0.0.1", port)) {
      if (session.lastError() == q7client::SessionError::kNoProcess &&
          apptest::MonotonicMilliseconds() < deadline)
        continue;
      return ::testing::AssertionFailure()
             << "no connection: " << q7client::DescribeSessionError(session.lastError());
    }
    Bytes body(4);
    platform::WriteBE32(body.data(), 7);
    q7client::Reply reply;
    if (!session.Request(q7client::kProtocolCheckRequest, body, &reply))
      return ::testing::AssertionFailure() << "no reply to the protocol check";
    if (reply.error != 0 || reply.data != Bytes{0x83, 0x00})
      return ::testing::AssertionFailure() << "protocol check answered " << reply.error;
    return ::testing::AssertionSuccess();
  }
}

class ClientServerHostileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    harness_ = new ServerHarness(
        "tcp-max-channels-per-peer = " + std::to_string(kChannelCap) +
        "\nclient-registry-max-registrations = " + std::to_string(kRegistrationCap) +
        "\nclient-registry-max-waiting-messages = " + std::to_string(kWaitingCap) +
        "\nclient-body-cap = " + std::to_string(kLoggedInBodyCap) + "\n");
    started_ = harness_->Start();
  }
  static void TearDownTestSuite() {
    if (started_) {
      EXPECT_TRUE(harness_->StopWithInterrupt());
    }
    delete harness_;
    harness_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(started_) << harness_->server().output(); }
  void TearDown() override {
    EXPECT_TRUE(ServerStillAnswers(harness_->port())) << harness_->server().output();
  }
  static UInt16 port() { return harness_->port(); }

  static ServerHarness* harness_;
  static bool started_;
};
ServerHarness* ClientServerHostileTest::harness_ = nullptr;
bool ClientServerHostileTest::started_ = false;

// Requests whose header or body is out of bounds, in every connection state
// they matter in. An error of -108 is the answer to a body the server will
// not hold; -1 to a body shorter than its layout; (0, -1) the refusal of a
// code no handler serves.
TEST_F(ClientServerHostileTest, RequestsOutOfBoundsAreAnsweredInStep) {
  struct Row {
    const char* name;
    State state;
    SInt16 code;
    SInt32 length;
    size_t bodyBytes;  // sent after the header (0: none)
    SInt16 error;
    SInt32 replyLength;
  };
  const Row rows[] = {
      {"a body of 2^31 - 1 bytes before log-in", State::kLoggedOut, 34, 0x7FFFFFFF, 0, -108, 0},
      {"a body of 2^31 - 1 bytes after log-in", State::kFull, 34, 0x7FFFFFFF, 0, -108, 0},
      {"a body of 2^31 - 1 bytes on an API connection", State::kApi, 34, 0x7FFFFFFF, 0, -108, 0},
      {"a body past the cap before log-in, sent whole", State::kLoggedOut, 34, 4097, 4097, -108, 0},
      {"a body past the cap after log-in, sent whole", State::kFull, 34, kLoggedInBodyCap + 1,
       kLoggedInBodyCap + 1, -108, 0},
      {"a negative length is no body", State::kLoggedOut, 41, -5, 0, 0, 0},
      {"the most negative length", State::kFull, 41, SInt32(0x80000000), 0, 0, 0},
      {"code 0 logged out", State::kLoggedOut, 0, 0, 0, 0, -1},
      {"code 202 logged out", State::kLoggedOut, 202, 0, 0, 0, -1},
      {"code -1 logged out", State::kLoggedOut, -1, 0, 0, 0, -1},
      {"code 32767 logged out", State::kLoggedOut, 32767, 0, 0, 0, -1},
      {"code 0 logged in", State::kFull, 0, 4, 4, 0, -1},
      {"code 202 logged in", State::kFull, 202, 0, 0, 0, -1},
      {"code -1 logged in", State::kApi, -1, 0, 0, 0, -1},
      {"code 32767 logged in", State::kFull, 32767, 8, 8, 0, -1},
      {"a log-in body of 128 bytes", State::kLoggedOut, 44, 128, 128, -1, 0},
      {"a long log-in body of 128 bytes", State::kFull, 196, 128, 128, -1, 0},
      {"a registration body of 63 bytes", State::kFull, 173, 63, 63, -1, 0},
      {"a posted message of 131 bytes", State::kFull, 176, 131, 131, -1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HostileClient client;
    ASSERT_TRUE(client.Open(port(), row.state));
    ASSERT_TRUE(client.SendRequest(row.code, row.length, Bytes(row.bodyBytes, 0x5A)));
    const HostileClient::Answer answer = client.Read();
    ASSERT_TRUE(answer.replied);
    EXPECT_EQ(answer.error, row.error);
    EXPECT_EQ(answer.length, row.replyLength);
    // The framing stayed in step: the connection serves the next request.
    Bytes check(4);
    platform::WriteBE32(check.data(), 7);
    if (row.length != 0x7FFFFFFF) {
      q7client::Reply reply;
      ASSERT_TRUE(client.session().Request(q7client::kProtocolCheckRequest, check, &reply));
      EXPECT_EQ(reply.data, (Bytes{0x83, 0x00}));
    }
    EXPECT_TRUE(ServerStillAnswers(port()));
  }
}

// Every request code with a one-byte body, in turn on a connection in each
// state: each is answered or ends the connection, an answered one leaves the
// framing in step for the next request, and the server keeps serving other
// connections. The family
// tables check what each code answers; this sweep catches a code that hangs
// its process, answers twice or takes the server down.
TEST_F(ClientServerHostileTest, EveryCodeWithAShortBodyIsAnsweredInStep) {
  // The connection states swept, and the codes that end a connection in
  // that state even with a short body: only the close request.
  struct Sweep {
    const char* name;
    State state;
    std::vector<SInt16> endingCodes;
  };
  const Sweep sweeps[] = {
      {"logged in, API", State::kApi, {q7client::kCloseRequest}},
      {"logged out", State::kLoggedOut, {q7client::kCloseRequest}},
      {"logged in, full", State::kFull, {q7client::kCloseRequest}},
  };
  for (const Sweep& sweep : sweeps) {
    SCOPED_TRACE(sweep.name);
    std::unique_ptr<HostileClient> client;
    std::vector<SInt16> ended;  // codes after which the connection was gone
    for (SInt16 code = 1; code <= 201; ++code) {
      SCOPED_TRACE(testing::Message() << "request " << code);
      if (!client) {
        client = std::make_unique<HostileClient>();
        ASSERT_TRUE(client->Open(port(), sweep.state));
      }
      ASSERT_TRUE(client->SendRequest(code, 1, Bytes{0x5A}));
      const HostileClient::Answer answer = client->Read();
      ASSERT_TRUE(answer.replied || answer.closed) << "neither answered nor closed";
      bool gone = answer.closed;
      if (!gone) {
        // The next request on the same channel gets its own answer, unless
        // the code ended the connection after answering.
        Bytes check(4);
        platform::WriteBE32(check.data(), 7);
        q7client::Reply reply;
        if (client->session().Request(q7client::kProtocolCheckRequest, check, &reply)) {
          ASSERT_EQ(reply.data, (Bytes{0x83, 0x00}));
        } else {
          ASSERT_EQ(client->session().lastError(), q7client::SessionError::kClosed)
              << "out of step after error " << answer.error << " and " << answer.length
              << " bytes: " << q7client::DescribeSessionError(client->session().lastError());
          gone = true;
        }
      }
      if (gone) {
        ended.push_back(code);
        client.reset();
        ASSERT_TRUE(ServerStillAnswers(port()));
      }
    }
    EXPECT_TRUE(ServerStillAnswers(port()));
    EXPECT_EQ(ended, sweep.endingCodes);
  }
}

// Transport bytes no client library sends: the server drops what it cannot
// place and keeps the connection when a channel is open; a header that ends
// the stream closes the connection.
TEST_F(ClientServerHostileTest, TransportBytesOutOfStep) {
  static constexpr UInt8 kWrongMarker[4] = {9, 9, 9, 9};
  struct Row {
    const char* name;
    bool openFirst;  // channel 1 is open (and its status read) before
    std::function<std::vector<UInt8>()> bytes;
    bool closes;  // the connection ends; otherwise channel 1 still serves
  };
  const Row rows[] = {
      {"data for a channel never opened", true,
       [] {
         std::vector<UInt8> b = RawPeer::Header(3, 77, 5);
         b.insert(b.end(), {1, 2, 3, 4, 5});
         return b;
       },
       false},
      {"all four marker bytes wrong, a channel open", true,
       [] { return RawPeer::Header(1, 2, 0, kWrongMarker); }, false},
      {"all four marker bytes wrong, no channel yet", false,
       [] { return RawPeer::Header(1, 1, 0, kWrongMarker); }, true},
      {"open headers past the channel cap", true,
       [] {
         std::vector<UInt8> b;
         for (UInt16 id = 2; id <= kChannelCap + 2; ++id) {
           const std::vector<UInt8> h = RawPeer::Header(1, id, 0);
           b.insert(b.end(), h.begin(), h.end());
         }
         return b;
       },
       true},
      {"a negative data length", true, [] { return RawPeer::Header(3, 1, -1); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(port()));
    UInt16 channel = 0;
    std::vector<UInt8> message;
    if (row.openFirst) {
      ASSERT_TRUE(peer.OpenChannel(1));
      ASSERT_TRUE(peer.ReadMessage(&channel, &message));
      ASSERT_EQ(message, (std::vector<UInt8>{0, 0}));  // the status word
    }
    ASSERT_TRUE(peer.SendBytes(row.bytes()));
    if (row.closes) {
      EXPECT_TRUE(peer.WaitForClose());
    } else {
      // The protocol check on channel 1, logged out, unmasked.
      ASSERT_TRUE(peer.SendRequestHeader(1, q7client::kProtocolCheckRequest, 4));
      ASSERT_TRUE(peer.SendMessage(1, {0, 0, 0, 7}));
      ASSERT_TRUE(peer.ReadMessage(&channel, &message));
      EXPECT_EQ(channel, 1);
      EXPECT_EQ(message, (std::vector<UInt8>{0, 0, 0, 0, 0, 2}));
      ASSERT_TRUE(peer.ReadMessage(&channel, &message));
      EXPECT_EQ(message, (std::vector<UInt8>{0x83, 0x00}));
    }
    EXPECT_TRUE(ServerStillAnswers(port()));
  }
}

// Past the cap on client processes a channel gets the status -108 and is
// closed; the processes that were made keep serving, and once they end new
// channels are served again. A server of its own, so that the other rows
// never meet the cap.
TEST(ClientServerHostile, ChannelsPastTheClientProcessCapAreRefused) {
  constexpr int kCap = 3;
  ServerHarness harness("client-process-cap = " + std::to_string(kCap) + "\n");
  ASSERT_TRUE(harness.Start());
  std::vector<std::unique_ptr<RawPeer>> peers;
  std::vector<std::vector<UInt8>> statuses;
  for (int i = 0; i < kCap + 2; ++i) {
    SCOPED_TRACE(i);
    auto p = std::make_unique<RawPeer>();
    ASSERT_TRUE(p->Connect(harness.port()));
    ASSERT_TRUE(p->OpenChannel(1));
    UInt16 channel = 0;
    std::vector<UInt8> status;
    ASSERT_TRUE(p->ReadMessage(&channel, &status));
    statuses.push_back(status);
    if (i >= kCap) {
      EXPECT_TRUE(p->WaitForChannelClose(1));
    }
    peers.push_back(std::move(p));
  }
  const std::vector<UInt8> accepted{0, 0}, refused{0xFF, 0x94};
  for (int i = 0; i < kCap + 2; ++i)
    EXPECT_EQ(statuses[size_t(i)], i < kCap ? accepted : refused) << i;
  peers.clear();  // their processes end
  EXPECT_TRUE(ServerStillAnswers(harness.port()));
  EXPECT_TRUE(harness.StopWithInterrupt());
}

// Registrations past their cap are not made (173 answers no data), and a
// registration holds no more waiting messages than its cap (176 still
// answers 0, with no data).
TEST_F(ClientServerHostileTest, ARegistryFloodStopsAtItsCaps) {
  std::vector<std::unique_ptr<HostileClient>> machines;
  int made = 0;
  for (int i = 0; i < kRegistrationCap + 2; ++i) {
    SCOPED_TRACE(i);
    auto m = std::make_unique<HostileClient>();
    ASSERT_TRUE(m->Open(port(), State::kFull));
    q7client::Reply reply;
    ASSERT_TRUE(m->session().Request(q7client::kRegisterClientRequest,
                                     q7client::RegisterBody("m", "flood" + std::to_string(i)),
                                     &reply));
    EXPECT_EQ(reply.error, 0);
    if (reply.data == Bytes{1}) ++made;
    machines.push_back(std::move(m));
  }
  EXPECT_EQ(made, kRegistrationCap);

  for (int i = 0; i < kWaitingCap + 3; ++i) {
    q7client::Reply reply;
    ASSERT_TRUE(machines.back()->session().Request(
        q7client::kPostMessageRequest, q7client::PostBody("flood0", Bytes{UInt8(i)}), &reply));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);
  }
  q7client::Reply list;
  ASSERT_TRUE(machines[0]->session().Request(q7client::kListClientsRequest, {}, &list));
  std::vector<q7client::RegisteredClient> clients;
  ASSERT_TRUE(q7client::ParseClientList(list.data, &clients));
  ASSERT_EQ(clients.size(), size_t(kRegistrationCap));
  EXPECT_EQ(clients.back().name, "flood0");
  EXPECT_EQ(clients.back().waiting, kWaitingCap);
}

// A request body built field by field, big-endian.
struct HostileWire {
  Bytes bytes;
  HostileWire& I8(UInt8 v) {
    bytes.push_back(v);
    return *this;
  }
  HostileWire& I16(SInt16 v) {
    bytes.push_back(UInt8(UInt16(v) >> 8));
    bytes.push_back(UInt8(v));
    return *this;
  }
  HostileWire& I32(SInt32 v) { return I16(SInt16(UInt32(v) >> 16)).I16(SInt16(v & 0xFFFF)); }
  HostileWire& Zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  // A length-prefixed name in a field of `field` bytes.
  HostileWire& Name(const std::string& name, size_t field) {
    const size_t at = bytes.size();
    Zeros(field);
    bytes[at] = UInt8(name.size());
    std::copy(name.begin(), name.end(), bytes.begin() + long(at) + 1);
    return *this;
  }
};

// Every request that names a table, with the table 0, -1, the count + 1 and
// 32767 in turn, the rest of its body sound: each names no table (or, where
// a negative number or 0 has a meaning of its own, that meaning) and is
// answered in step with nothing changed. Record numbers in these bodies name
// no record, so that a table that does exist loses nothing.
TEST_F(ClientServerHostileTest, EveryRequestNamingATableRefusesTablesThatDoNotExist) {
  constexpr SInt16 kTableCountRequest = 51;
  constexpr SInt32 kNoRecord = 999999;
  constexpr SInt16 kOutOfRange = -9972;
  constexpr SInt16 kNoSuchRecord = -9963;
  constexpr SInt16 kNoStoredRecord = -39;
  constexpr SInt16 kNoSuchField = -9971;
  constexpr SInt16 kBeyondTheTable = -10503;
  HostileClient full, api;
  ASSERT_TRUE(full.Open(port(), State::kFull));
  ASSERT_TRUE(api.Open(port(), State::kApi));
  // The sweep of short bodies may have added tables (66 takes any body).
  q7client::Reply count;
  ASSERT_TRUE(full.session().Request(kTableCountRequest, {}, &count));
  ASSERT_EQ(count.data.size(), 2u);
  const SInt16 tableCount = SInt16(platform::ReadBE16(count.data.data()));
  ASSERT_GE(tableCount, 1);
  const SInt16 tables[4] = {0, -1, SInt16(tableCount + 1), 32767};
  using Body = std::function<Bytes(SInt16)>;
  struct Row {
    SInt16 code;
    Body body;
    State state = State::kFull;
    // The answer's error and data length for each of tables[].
    std::array<SInt16, 4> error = {kOutOfRange, kOutOfRange, kOutOfRange, kOutOfRange};
    std::array<SInt32, 4> length = {0, 0, 0, 0};
    // When set, the int16 or int32 the data begins with, for every table.
    std::optional<SInt32> value = std::nullopt;
  };
  auto recordAndTable = [](SInt16 t) { return HostileWire{}.I32(kNoRecord).I16(t).bytes; };
  auto tableOnly = [](SInt16 t) { return HostileWire{}.I16(t).bytes; };
  auto positionAndTable = [](SInt16 t) { return HostileWire{}.I32(0).I16(t).bytes; };
  auto countAndTable = [](SInt16 t) { return HostileWire{}.I16(1).I16(t).I16(1).Zeros(16).bytes; };
  auto aggregate = [](SInt16 t) { return HostileWire{}.I16(1).I16(t).Zeros(10).I32(0).bytes; };
  auto setName = [](SInt16 t) {
    return HostileWire{}.Name("hostile", 82).I32(t).I32(0).I32(0).bytes;
  };
  std::vector<Row> rows = {
      {2,
       recordAndTable,
       State::kFull,
       {kOutOfRange, kNoStoredRecord, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      {3,
       recordAndTable,
       State::kFull,
       {kOutOfRange, kNoStoredRecord, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      {4, [](SInt16 t) { return HostileWire{}.I32(kNoRecord).I16(t).Zeros(8).bytes; }},
      {5, positionAndTable},
      {6, [](SInt16 t) { return HostileWire{}.I32(0).I16(t).I32(kNoRecord).bytes; }},
      // 0: every table's selection.
      {7,
       [](SInt16 t) { return HostileWire{}.I16(t).I32(0).bytes; },
       State::kFull,
       {0, kOutOfRange, kOutOfRange, kOutOfRange}},
      {8,
       recordAndTable,
       State::kFull,
       {kOutOfRange, kNoSuchRecord, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      {9,
       recordAndTable,
       State::kFull,
       {kOutOfRange, kNoSuchRecord, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      {10, recordAndTable, State::kFull, {kOutOfRange, 0, kOutOfRange, kOutOfRange}, {0, 0, 0, 0}},
      {16, tableOnly},
      {17, tableOnly},
      {18, tableOnly},
      // Negative: the transaction's records of the table.
      {19,
       [](SInt16 t) { return HostileWire{}.Zeros(2).I16(t).I32(16).bytes; },
       State::kFull,
       {kOutOfRange, 0, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      {20, tableOnly, State::kFull, {kOutOfRange, 0, kOutOfRange, kOutOfRange}, {0, 2, 0, 0}},
      {21, [](SInt16 t) { return HostileWire{}.I16(t).I32(kNoRecord).bytes; }},
      {22, [](SInt16 t) { return HostileWire{}.I32(0).I16(t).I32(kNoRecord).bytes; }},
      // -1: every table's state, 12 bytes each.
      {23,
       tableOnly,
       State::kFull,
       {kOutOfRange, 0, kOutOfRange, kOutOfRange},
       {0, 12 * tableCount, 0, 0}},
      // Negative: the table's own number; its one line is cut short.
      {35, countAndTable, State::kApi, {kOutOfRange, -1, kOutOfRange, kOutOfRange}, {0, 0, 0, 0}},
      {36, countAndTable, State::kApi},
      {37, [](SInt16 t) { return HostileWire{}.I16(t).I32(0).I32(1).bytes; }},
      {39, [](SInt16 t) { return HostileWire{}.Zeros(2).I32(16).I16(t).bytes; }},
      {40, positionAndTable},
      {49, positionAndTable},
      {50, tableOnly},
      {52, [](SInt16 t) { return HostileWire{}.I16(1).I16(t).I16(1).bytes; }},
      {53, tableOnly},
      // Negative: answer the record number; field 0 is no field of table 1.
      {54,
       [](SInt16 t) { return HostileWire{}.I16(t).I16(0).I16(9).I32(0).bytes; },
       State::kFull,
       {kOutOfRange, kNoSuchField, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      {55,
       [](SInt16 t) { return HostileWire{}.I16(t).I16(0).I16(9).I32(0).bytes; },
       State::kFull,
       {kOutOfRange, kNoSuchField, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      {64, [](SInt16 t) { return HostileWire{}.I16(1).I16(t).I16(1).I16(1).bytes; }},
      {68, [](SInt16 t) { return HostileWire{}.Zeros(6).I16(t).Zeros(22).bytes; }},
      // Not found (-1) without an error; negative: the long form of table 1.
      {79,
       [](SInt16 t) { return HostileWire{}.Zeros(88).I16(t).bytes; },
       State::kFull,
       {0, 0, 0, 0},
       {4, 86, 4, 4},
       -1},
      {83, [](SInt16 t) { return HostileWire{}.I16(t).Name("hostile", 82).I32(0).bytes; }},
      {86, [](SInt16 t) { return HostileWire{}.I16(t).Name("hostile", 82).I32(0).bytes; }},
      // Negative: the table's number does not advance.
      {88, tableOnly, State::kFull, {kOutOfRange, 0, kOutOfRange, kOutOfRange}, {0, 0, 0, 0}},
      {89,
       [](SInt16 t) { return HostileWire{}.I32(kNoRecord).I16(t).I8(0).I8(0).Zeros(32).bytes; },
       State::kFull,
       {kOutOfRange, kBeyondTheTable, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      // 91 and 92: columns on an API connection, arrays on a full one.
      {91,
       [](SInt16 t) {
         return HostileWire{}.I16(1).I16(t).I16(t).I16(1).I16(9).I32(0).I32(1).bytes;
       },
       State::kApi},
      {91,
       [](SInt16 t) {
         return HostileWire{}.I32(0).I32(1).I16(0).I16(1).I16(t).I16(1).I16(16).I16(0).bytes;
       }},
      {92, [](SInt16 t) { return HostileWire{}.I16(1).I16(t).I16(t).I16(1).I16(9).I32(0).bytes; },
       State::kApi},
      {92, [](SInt16 t) { return HostileWire{}.I16(1).I16(t).I16(0).I16(t).I16(1).I32(0).bytes; }},
      {93, [](SInt16 t) { return HostileWire{}.I16(0).I16(1).I16(t).bytes; }, State::kApi},
      {94,
       [](SInt16 t) { return HostileWire{}.I16(t).I16(1).I8(0).bytes; },
       State::kApi,
       {kOutOfRange, 0, kOutOfRange, kOutOfRange},
       {0, 4, 0, 0}},
      // -1: every table (96 gives back what 95 took).
      {95, tableOnly, State::kFull, {kOutOfRange, 0, kOutOfRange, kOutOfRange}, {0, 0, 0, 0}},
      {96, tableOnly, State::kFull, {kOutOfRange, 0, kOutOfRange, kOutOfRange}, {0, 0, 0, 0}},
      {97, countAndTable, State::kApi, {kOutOfRange, -1, kOutOfRange, kOutOfRange}, {0, 0, 0, 0}},
      {103, aggregate},
      {104, aggregate},
      {105, aggregate},
      {106, aggregate},
      {114,
       [](SInt16 t) { return HostileWire{}.I16(t).I32(kNoRecord).I32(kNoRecord).bytes; },
       State::kFull,
       {kOutOfRange, 0, kOutOfRange, kOutOfRange},
       {0, 2, 0, 0}},
      {122, [](SInt16 t) { return HostileWire{}.I16(1).I16(t).bytes; }, State::kApi},
      {122, [](SInt16 t) { return HostileWire{}.I16(t).I16(1).bytes; }, State::kApi},
      {123, positionAndTable},
      {124,
       [](SInt16 t) { return HostileWire{}.I32(1).I16(t).I16(1).bytes; },
       State::kFull,
       {kOutOfRange, 0, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      // The lock requests do nothing for a table that does not exist; 125
      // answers -1 (no such record) and 128 changes nothing, as always.
      {125, recordAndTable, State::kFull, {0, 0, 0, 0}, {2, 2, 2, 2}, -1},
      {128,
       [](SInt16 t) { return HostileWire{}.I16(0).I16(0).I16(t).I16(1).I16(0).Zeros(10).bytes; },
       State::kFull,
       {0, 0, 0, 0}},
      {129, tableOnly},
      {131, recordAndTable},
      {134, tableOnly, State::kFull, {kOutOfRange, 0, kOutOfRange, kOutOfRange}, {0, 0, 0, 0}},
      {135, recordAndTable, State::kFull, {0, 0, 0, 0}},
      {136, recordAndTable, State::kFull, {0, 0, 0, 0}},
      {137, recordAndTable, State::kFull, {0, 0, 0, 0}},
      {141, [](SInt16 t) { return HostileWire{}.I16(1).I16(t).I16(1).I16(1).I8(0).bytes; }},
      {142, tableOnly},
      {154, setName},
      {155, setName},
      {156, setName},
      // Negative: the transaction's set; its bit count is past the table.
      {157,
       [](SInt16 t) { return HostileWire{}.Zeros(8).I16(t).I32(0x7FFFFFFF).Zeros(82).bytes; },
       State::kFull,
       {kOutOfRange, -1, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      {166,
       [](SInt16 t) { return HostileWire{}.I16(t).I16(1).I8(0).I8(0).I16(0).bytes; },
       State::kApi,
       {kOutOfRange, -1, kOutOfRange, kOutOfRange},
       {0, 0, 0, 0}},
      {171,
       [](SInt16 t) {
         return HostileWire{}.Name("hostile", 84).I16(t).I16(0).I32(0).I32(0).bytes;
       }},
      {172, [](SInt16 t) { return HostileWire{}.I8(0).I8(0).I16(t).I32(31).I32(0).bytes; }},
      {183, [](SInt16 t) { return HostileWire{}.I16(t).Name("hostile", 82).bytes; }},
      // 184's answer always carries the int32 (-1: no count).
      {184,
       [](SInt16 t) { return HostileWire{}.I16(1).I16(t).Zeros(12).I8(9).I32(1).bytes; },
       State::kFull,
       {kOutOfRange, kOutOfRange, kOutOfRange, kOutOfRange},
       {4, 4, 4, 4},
       -1},
      // 189 answers "nothing to show" for what the structure lacks.
      {189,
       [](SInt16 t) { return HostileWire{}.I16(1).I16(t).I32(0).I32(1).I16(1).I16(1).bytes; },
       State::kFull,
       {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    HostileClient& client = row.state == State::kApi ? api : full;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "request " << row.code << ", table " << tables[i]);
      const Bytes body = row.body(tables[i]);
      ASSERT_TRUE(client.SendRequest(row.code, SInt32(body.size()), body));
      const HostileClient::Answer answer = client.Read();
      ASSERT_TRUE(answer.replied) << "no answer";
      EXPECT_EQ(answer.error, row.error[i]);
      EXPECT_EQ(answer.length, row.length[i]);
      if (row.value && answer.data.size() >= 2) {
        const SInt32 first = answer.data.size() == 2
                                 ? SInt16(platform::ReadBE16(answer.data.data()))
                                 : SInt32(platform::ReadBE32(answer.data.data()));
        EXPECT_EQ(first, *row.value);
      }
      // Bare pieces or a second answer would put the next reply out of step.
      Bytes check(4);
      platform::WriteBE32(check.data(), 7);
      q7client::Reply reply;
      ASSERT_TRUE(client.session().Request(q7client::kProtocolCheckRequest, check, &reply));
      ASSERT_EQ(reply.data, (Bytes{0x83, 0x00})) << "out of step";
    }
  }
}

// Names that would leave their folder, in every request that takes one, and
// the files no request may read or write: each is refused (-37 for a name
// that leaves its folder, -54 for a refused file, -43 for a name that stays
// inside and names nothing) and nothing outside the folder is touched, even
// through a link that the operator put in the database folder.
TEST_F(ClientServerHostileTest, NamesThatLeaveTheirFolderAndTheRefusedFiles) {
  const std::string folder = harness_->folder();
  const std::string outside = platform::test::MakeTempFolder("q7outside.");
  ASSERT_FALSE(outside.empty());
  ASSERT_EQ(symlink(outside.c_str(), (folder + "/Out").c_str()), 0);
  {
    std::ofstream key(folder + "/key.pem");
    key << "secret";
  }
  const std::string structure = harness_->structure();
  const std::string structureName = structure.substr(structure.rfind('/') + 1);
  std::ifstream before(structure, std::ios::binary);
  const std::string structureBytes((std::istreambuf_iterator<char>(before)), {});

  // 107 and 108: a name of at most 33 characters, type and creator, then
  // the contents; an empty name takes a path text from 42.
  auto named = [](const std::string& name, const std::string& contents = "") {
    HostileWire w;
    w.Name(name, 34).I32(0).I32(0);
    w.bytes.insert(w.bytes.end(), contents.begin(), contents.end());
    return w.bytes;
  };
  auto path = [](const std::string& text, const std::string& contents = "") {
    HostileWire w;
    w.Zeros(42).I32(SInt32(text.size())).I32(0);
    w.bytes.insert(w.bytes.end(), text.begin(), text.end());
    w.I8(0);
    w.bytes.insert(w.bytes.end(), contents.begin(), contents.end());
    return w.bytes;
  };
  // 111: a length-prefixed name; 133: a name, then type and creator; 144:
  // the flags, then a length-prefixed name.
  auto logName = [](const std::string& name) { return HostileWire{}.Name(name, 64).bytes; };
  auto probe = [](const std::string& name) {
    return HostileWire{}.Name(name, 34).I32(SInt32('TEXT')).I32(SInt32('Q7SV')).bytes;
  };
  auto cached = [](const std::string& name) {
    HostileWire w;
    w.I32(5).I8(UInt8(name.size()));
    w.bytes.insert(w.bytes.end(), name.begin(), name.end());
    return w.bytes;
  };
  struct Row {
    const char* what;
    SInt16 code;
    Bytes body;
    SInt16 error;
  };
  const Row rows[] = {
      {"107 a parent step", 107, named("::" + structureName), -37},
      {"107 '..' components", 107, named("..:..:etc:hostname"), -37},
      {"107 a parent step in the path form", 107, path(".::..:etc:hostname"), -37},
      {"107 a '.' component in the path form", 107, path("..:etc:hostname"), -37},
      {"107 an absolute colon path stays inside", 107, named("etc:hostname"), -43},
      {"107 an absolute POSIX path is one name", 107, named("/etc/hostname"), -43},
      {"107 through a link", 107, named("Out:x"), -37},
      {"107 the link itself", 107, named("Out"), -37},
      {"107 the private key", 107, named("key.pem"), -54},
      {"107 the structure", 107, named(structureName), -54},
      {"108 the structure", 108, named(structureName, "overwritten"), -54},
      {"108 the private key", 108, named("key.pem", "overwritten"), -54},
      {"108 a parent step", 108, named("::evil", "x"), -37},
      {"108 through a link", 108, named("Out:evil", "x"), -37},
      {"108 a parent step in the path form", 108, path(".::evil", "x"), -37},
      {"111 a parent step", 111, logName("../Elsewhere.Q7L"), -37},
      {"111 through a link", 111, logName("Out:Elsewhere.Q7L"), -37},
      {"133 a parent step", 133, probe("../Free.txt"), -37},
      {"133 through a link", 133, probe("Out:Free.txt"), -37},
      {"144 a parent step", 144, cached("../../" + structureName), -37},
      {"144 a path", 144, cached("Sub/x"), -37},
      {"144 '..'", 144, cached(".."), -37},
  };
  HostileClient client;
  ASSERT_TRUE(client.Open(port(), State::kFull));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(client.SendRequest(row.code, SInt32(row.body.size()), row.body));
    const HostileClient::Answer answer = client.Read();
    ASSERT_TRUE(answer.replied);
    EXPECT_EQ(answer.error, row.error);
    EXPECT_EQ(answer.length, 0);
  }
  std::ifstream after(structure, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), structureBytes);
  std::ifstream key(folder + "/key.pem");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(key)), {}), "secret");
  struct stat st;
  EXPECT_NE(lstat((outside + "/evil").c_str(), &st), 0) << "nothing written through the link";
  EXPECT_NE(lstat((outside + "/Elsewhere.Q7L").c_str(), &st), 0);
  EXPECT_NE(lstat((folder + "/../evil").c_str(), &st), 0);
  EXPECT_EQ(unlink((folder + "/Out").c_str()), 0);
  EXPECT_EQ(unlink((folder + "/key.pem").c_str()), 0);
  EXPECT_TRUE(platform::test::RemoveTempFolder(outside));
}

// Hostile peers on the TLS-only port of a server that serves a TLS and a
// plain listener: each row ends only its own connection; after every row a
// TLS client and a plain client are still served.
class ClientServerHostileTlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new apptest::SecureListenerServer(true);
    harness_ = &server_->harness();
    fixture_ = &server_->fixture();
    securePort_ = server_->securePort();
    started_ = bool(server_->Start());
  }
  static void TearDownTestSuite() {
    if (started_) {
      EXPECT_TRUE(harness_->StopWithInterrupt());
    }
    delete server_;
    server_ = nullptr;
    harness_ = nullptr;
    fixture_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(started_) << harness_->server().output(); }

  static apptest::SecureListenerServer* server_;
  static ServerHarness* harness_;
  static apptest::SecureFixtureFolder* fixture_;
  static UInt16 securePort_;
  static bool started_;
};
apptest::SecureListenerServer* ClientServerHostileTlsTest::server_ = nullptr;
ServerHarness* ClientServerHostileTlsTest::harness_ = nullptr;
apptest::SecureFixtureFolder* ClientServerHostileTlsTest::fixture_ = nullptr;
UInt16 ClientServerHostileTlsTest::securePort_ = 0;
bool ClientServerHostileTlsTest::started_ = false;

// Reads until the server ends the connection (what it sends first, an alert
// or its first flight, is dropped); false when it is still open at the
// client time limit.
bool HostileTlsPeerEnded(int fd) {
  UInt8 buffer[4096];
  const long long deadline = apptest::MonotonicMilliseconds() + ServerHarness::kClientWaitMs;
  while (apptest::MonotonicMilliseconds() < deadline) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
  }
  return false;
}

TEST_F(ClientServerHostileTlsTest, BrokenHandshakesEndOnlyThatPeer) {
  const std::vector<UInt8> hello = server::test::TestClientHello();
  ASSERT_GT(hello.size(), 40u);
  std::vector<UInt8> openAndCheck = RawPeer::Header(1, 1, 0);
  const std::vector<UInt8> check = RawPeer::Header(3, 1, 6);
  openAndCheck.insert(openAndCheck.end(), check.begin(), check.end());
  struct Row {
    const char* name;
    std::vector<UInt8> bytes;
    // The client drops the connection after sending (and after the server's
    // first answer, when one comes); otherwise the server must end it.
    bool clientDrops;
  } rows[] = {
      {"a plain client/server peer", openAndCheck, false},
      {"an HTTP request",
       {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '0', '\r', '\n', '\r',
        '\n'},
       false},
      {"garbage instead of a hello", std::vector<UInt8>(512, 0x5A), false},
      {"a hello cut short, then closed",
       std::vector<UInt8>(hello.begin(), hello.begin() + hello.size() / 2), true},
      {"a connection dropped mid-handshake", hello, true},
  };
  // A TLS client that stays connected through every row.
  std::unique_ptr<q7client::ClientSession> steady;
  ASSERT_TRUE(
      apptest::OpenTlsSession(securePort_, fixture_->certificateFile(), "Designer", "", &steady));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int fd = server::test::ConnectLoopbackWithTimeouts(securePort_);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, row.bytes.data(), row.bytes.size(), MSG_NOSIGNAL),
              ssize_t(row.bytes.size()));
    if (row.clientDrops) {
      if (row.bytes.size() == hello.size()) {
        UInt8 first[5];
        EXPECT_EQ(::recv(fd, first, sizeof first, 0), ssize_t(sizeof first))
            << "the server answers a whole hello";
        EXPECT_EQ(first[0], 0x16) << "a handshake record";
      }
    } else {
      EXPECT_TRUE(HostileTlsPeerEnded(fd));
    }
    ::close(fd);

    EXPECT_TRUE(apptest::ProtocolCheckAnswered(*steady));
    std::unique_ptr<q7client::ClientSession> next;
    ASSERT_TRUE(
        apptest::OpenTlsSession(securePort_, fixture_->certificateFile(), "Designer", "", &next))
        << harness_->server().output();
    EXPECT_TRUE(apptest::ProtocolCheckAnswered(*next));
    next.reset();
    EXPECT_TRUE(ServerStillAnswers(harness_->port()));
  }
  steady.reset();
}

}  // namespace
