// The request protocol of the client library against bytes written out by
// hand from the wire layout (docs/formats/wire-protocol.md), through a pipe
// whose incoming messages the test scripts.
#include "client/ClientSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "client/DataRequests.h"
#include "server/clients/ClientLogin.h"

namespace q7client {
namespace {

// A pipe whose arrivals the test queues and whose sends it reads back.
class ScriptedPipe final : public MessagePipe {
 public:
  bool Send(const Bytes& message) override {
    if (!open_) return false;
    sent_.push_back(message);
    return true;
  }
  bool Take(Bytes* message) override {
    if (incoming_.empty()) return false;
    *message = std::move(incoming_.front());
    incoming_.pop_front();
    return true;
  }
  bool Open() const override { return open_; }
  void Pump(int) override { ++pumps_; }

  void Arrive(Bytes message) { incoming_.push_back(std::move(message)); }
  void Arrive(std::initializer_list<Bytes> messages) {
    for (const Bytes& m : messages) incoming_.push_back(m);
  }
  void CloseByServer() { open_ = false; }
  const std::vector<Bytes>& sent() const { return sent_; }
  size_t waiting() const { return incoming_.size(); }
  int pumps() const { return pumps_; }

 private:
  std::deque<Bytes> incoming_;
  std::vector<Bytes> sent_;
  bool open_ = true;
  int pumps_ = 0;
};

Bytes SessionConcat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes SessionZeros(size_t count) { return Bytes(count, 0); }

class ClientSessionTest : public ::testing::Test {
 protected:
  ClientSessionTest() {
    auto pipe = std::make_unique<ScriptedPipe>();
    pipe_ = pipe.get();
    SessionOptions options;
    options.timeoutMs = 1000;
    session_ = std::make_unique<ClientSession>(std::move(pipe), options);
  }

  // The status word arrives and is read: the session is ready for requests.
  void Accept() {
    pipe_->Arrive(Bytes{0x00, 0x00});
    ASSERT_TRUE(session_->ReadStatus());
  }

  ScriptedPipe* pipe_ = nullptr;
  std::unique_ptr<ClientSession> session_;
};

TEST(ClientProtocolConstants, AgreeWithTheServers) {
  ASSERT_EQ(sizeof kHandshakeUserName, sizeof server::kHandshakeUserName);
  EXPECT_EQ(0,
            std::memcmp(kHandshakeUserName, server::kHandshakeUserName, sizeof kHandshakeUserName));
  EXPECT_EQ(kHandshakeUserName[0], 3) << "the handshake name has 3 characters";
  EXPECT_EQ(kMaskConstant, server::kMaskConstant);
  EXPECT_NE(kMaskConstant, 0u) << "a mask is never 0";
  EXPECT_EQ(kLoginApiRefused, server::kApiConnectionsRefused);
  EXPECT_EQ(kLoginWrongUserOrPassword, server::kWrongUserOrPassword);
  EXPECT_EQ(kLoginNotInApiGroup, server::kNotInApiGroup);
}

// Whole big-endian words only: byte 0 of each word takes the mask's most
// significant byte; the 1 to 3 bytes after the last whole word stay clear.
TEST(ClientProtocolMask, WholeWordsOnlyMostSignificantByteFirst) {
  struct Case {
    Bytes plain;
    Bytes masked;
  };
  const UInt32 mask = 0xA1B2C3D4;
  const Case cases[] = {
      {{}, {}},
      {{0x10, 0x20, 0x30}, {0x10, 0x20, 0x30}},
      {{0x10, 0x20, 0x30, 0x40}, {0xB1, 0x92, 0xF3, 0x94}},
      {{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70}, {0xB1, 0x92, 0xF3, 0x94, 0x50, 0x60, 0x70}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0xFF}, {0xA1, 0xB2, 0xC3, 0xD4, 0xA1, 0xB2, 0xC3, 0xD4, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain.size());
    Bytes bytes = c.plain;
    XorMask(bytes.data(), bytes.size(), mask);
    EXPECT_EQ(bytes, c.masked);
    XorMask(bytes.data(), bytes.size(), mask);
    EXPECT_EQ(bytes, c.plain) << "masking is its own inverse";
  }
}

TEST(ClientProtocolErrorWord, OnlyTheShiftedWordsStandForThreeToFive) {
  const std::pair<SInt16, SInt16> cases[] = {
      {-30003, 3},      {-30004, 4}, {-30005, 5},    {-30002, -30002},
      {-30006, -30006}, {0, 0},      {-9978, -9978}, {3, 3},
  };
  for (const auto& [wire, code] : cases) EXPECT_EQ(ErrorOfWireWord(wire), code) << wire;
}

TEST(ClientProtocolBodies, LogInAndHandshakeBodiesByteForByte) {
  // client "cli", user "bob", password "ab", process "p": four 32-byte
  // length-prefixed fields, then the API flag.
  Bytes api = SessionZeros(129);
  const Bytes fields[] = {{3, 'c', 'l', 'i'}, {3, 'b', 'o', 'b'}, {2, 'a', 'b'}, {1, 'p'}};
  for (size_t i = 0; i < 4; ++i)
    std::copy(fields[i].begin(), fields[i].end(), api.begin() + 32 * i);
  api[128] = 1;
  EXPECT_EQ(LoginBody("cli", "bob", "ab", "p", true), api) << "an API client sends it plain";

  // A full client sends the password's characters XORed with the password
  // key (0x6D 0xC2 ...); the length byte stays plain.
  Bytes full = api;
  full[65] = 'a' ^ 0x6D;
  full[66] = 'b' ^ 0xC2;
  full[128] = 0;
  EXPECT_EQ(LoginBody("cli", "bob", "ab", "p", false), full);

  Bytes handshake = SessionZeros(129);
  const Bytes name = {3, 'c', 'l', 'i'}, user = {3, 'Q', '7', 'H'}, process = {1, 'p'};
  std::copy(name.begin(), name.end(), handshake.begin());
  std::copy(user.begin(), user.end(), handshake.begin() + 32);
  std::copy(process.begin(), process.end(), handshake.begin() + 96);
  EXPECT_EQ(HandshakeBody("cli", "p", false), handshake);

  // Names are cut to the 31 characters a field holds.
  const Bytes longName = LoginBody(std::string(40, 'x'), "u", "", "p", true);
  EXPECT_EQ(longName[0], 31);
  EXPECT_EQ(longName[31], 'x');
  EXPECT_EQ(longName[32], 1) << "the next field is untouched";
}

TEST(ClientProtocolBodies, RegistryBodiesAndTheClientList) {
  Bytes reg = SessionZeros(64);
  reg[0] = 2, reg[1] = 'l', reg[2] = 'b';
  reg[32] = 3, reg[33] = 'n', reg[34] = 'a', reg[35] = 'm';
  EXPECT_EQ(RegisterBody("lb", "nam"), reg);

  const Bytes post = PostBody("nam", {0xAA, 0xBB});
  ASSERT_EQ(post.size(), 132u);
  EXPECT_EQ(Bytes(post.begin() + 32, post.begin() + 36), Bytes({3, 'n', 'a', 'm'}));
  EXPECT_EQ(Bytes(post.begin() + 64, post.begin() + 66), Bytes({0xAA, 0xBB}));
  const Bytes longPost = PostBody("n", Bytes(70, 0x11));
  ASSERT_EQ(longPost.size(), 138u) << "what passes 64 bytes goes on after the serial number";
  EXPECT_EQ(Bytes(longPost.begin() + 128, longPost.begin() + 132), SessionZeros(4));
  EXPECT_EQ(longPost[137], 0x11);

  // Two registrations, newest first: a 32-byte name and the waiting count.
  Bytes list = {0x00, 0x02};
  Bytes first = SessionZeros(36), second = SessionZeros(36);
  first[0] = 1, first[1] = 'b', first[35] = 2;
  second[0] = 1, second[1] = 'a';
  list = SessionConcat({list, first, second});
  std::vector<RegisteredClient> clients;
  ASSERT_TRUE(ParseClientList(list, &clients));
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0].name, "b");
  EXPECT_EQ(clients[0].waiting, 2);
  EXPECT_EQ(clients[1].name, "a");
  list.pop_back();
  EXPECT_FALSE(ParseClientList(list, &clients)) << "a list shorter than its count";
}

TEST(ClientProtocolHandshake, BothAnswersParsed) {
  const Bytes shortAnswer = {0x00, 0x00, 0xF0, 0x01, 0x08, 0x05, 0xF0, 0x01,
                             0x08, 0x05, 0x12, 0x34, 0x56, 0x78, 0x01, 0x00};
  HandshakeAnswer answer;
  ASSERT_TRUE(ParseHandshakeAnswer(shortAnswer, &answer));
  EXPECT_EQ(answer.version, kServerVersionWord);
  EXPECT_EQ(answer.versionAgain, kServerVersionWord);
  EXPECT_EQ(answer.mask, 0x12345678u);
  EXPECT_EQ(answer.compiled, 1);
  EXPECT_FALSE(answer.isLong);

  const Bytes text = SessionConcat({{5, 'H', 'e', 'l', 'l', 'o'}, SessionZeros(26)});
  const Bytes longAnswer =
      SessionConcat({shortAnswer,
                     {0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00},
                     text});
  ASSERT_EQ(longAnswer.size(), 60u);
  ASSERT_TRUE(ParseHandshakeAnswer(longAnswer, &answer));
  EXPECT_TRUE(answer.isLong);
  EXPECT_EQ(answer.startupValues[0], 1);
  EXPECT_EQ(answer.startupValues[1], -1);
  EXPECT_EQ(answer.startupValues[2], 65536);
  EXPECT_EQ(answer.serverText, "Hello");

  EXPECT_FALSE(ParseHandshakeAnswer(SessionZeros(20), &answer)) << "neither 16 nor 60 bytes";
}

TEST_F(ClientSessionTest, StatusWord) {
  struct Case {
    Bytes word;
    bool accepted;
    SessionError error;
  };
  const Case cases[] = {
      {{0x00, 0x00}, true, SessionError::kNone},
      {{0xFF, 0xF4}, false, SessionError::kRefused},
      {{0xFF, 0x94}, false, SessionError::kNoProcess},
      {{0x00, 0x00, 0x00}, false, SessionError::kProtocol},
  };
  for (const Case& c : cases) {
    auto pipe = std::make_unique<ScriptedPipe>();
    pipe->Arrive(c.word);
    ClientSession session(std::move(pipe));
    EXPECT_EQ(session.ReadStatus(), c.accepted);
    EXPECT_EQ(session.lastError(), c.error);
  }
}

// The handshake goes out with an unmasked body and answers the mask; from
// then on bodies go masked and reply data is unmasked, while headers stay
// clear.
TEST_F(ClientSessionTest, HandshakeThenAMaskedRequestAndReply) {
  Accept();
  const Bytes answer = {0x00, 0x00, 0xF0, 0x01, 0x08, 0x05, 0xF0, 0x01,
                        0x08, 0x05, 0xA1, 0xB2, 0xC3, 0xD4, 0x00, 0x00};
  pipe_->Arrive({{0x00, 0x00, 0x00, 0x00, 0x00, 0x10}, answer});
  HandshakeAnswer parsed;
  ASSERT_TRUE(session_->Handshake(false, &parsed));
  EXPECT_EQ(session_->mask(), 0xA1B2C3D4u);
  ASSERT_EQ(pipe_->sent().size(), 2u);
  EXPECT_EQ(pipe_->sent()[0], Bytes({0x00, 0x2C, 0x00, 0x00, 0x00, 0x81}));
  EXPECT_EQ(pipe_->sent()[1], HandshakeBody("q7client", "q7client", false));

  pipe_->Arrive({{0x00, 0x00, 0x00, 0x00, 0x00, 0x09},
                 {0xA0, 0xB0, 0xC0, 0xD0, 0xA4, 0xB4, 0xC4, 0xDC, 0x09}});
  Reply reply;
  ASSERT_TRUE(session_->Request(173, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70}, &reply));
  ASSERT_EQ(pipe_->sent().size(), 4u);
  EXPECT_EQ(pipe_->sent()[2], Bytes({0x00, 0xAD, 0x00, 0x00, 0x00, 0x07}));
  EXPECT_EQ(pipe_->sent()[3], Bytes({0xB1, 0x92, 0xF3, 0x94, 0x50, 0x60, 0x70}));
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.length, 9);
  EXPECT_EQ(reply.data, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// A server that secures the connection (TLS) answers the mask 0: bodies and
// reply data then travel as they are, the log-in's password included.
TEST_F(ClientSessionTest, TheMaskZeroLeavesEveryBodyAsItIs) {
  Accept();
  const Bytes answer = {0x00, 0x00, 0xF0, 0x01, 0x08, 0x05, 0xF0, 0x01,
                        0x08, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  pipe_->Arrive({{0x00, 0x00, 0x00, 0x00, 0x00, 0x10}, answer});
  ASSERT_TRUE(session_->Handshake(false, nullptr));
  EXPECT_EQ(session_->mask(), 0u);

  pipe_->Arrive({{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}});
  SInt16 result = 1;
  ASSERT_TRUE(session_->Login("bob", "ab", &result, false));
  EXPECT_EQ(result, 0);
  ASSERT_EQ(pipe_->sent().size(), 4u);
  EXPECT_EQ(pipe_->sent()[3], LoginBody("q7client", "bob", "ab", "q7client", false));

  const Bytes data = {0xA0, 0xB0, 0xC0, 0xD0, 0xA4, 0xB4, 0xC4, 0xDC, 0x09};
  pipe_->Arrive({{0x00, 0x00, 0x00, 0x00, 0x00, 0x09}, data});
  Reply reply;
  const Bytes body = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
  ASSERT_TRUE(session_->Request(173, body, &reply));
  ASSERT_EQ(pipe_->sent().size(), 6u);
  EXPECT_EQ(pipe_->sent()[5], body);
  EXPECT_EQ(reply.data, data);
}

// Kinds 3, 4 and 5 ahead of the reply header, never masked; a reply whose
// error word is shifted out of their way is a reply, not a notice.
TEST_F(ClientSessionTest, NoticeMessagesAheadOfTheReply) {
  Accept();
  session_->SetMask(0xA1B2C3D4);
  const Bytes entry = {'T', 'F', 'Q', '7', 0x00, 0x80, 0x00, 0x00, 0x12, 0x34, 0x01, 0x00};
  const Bytes trailer = {0xE0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34, 0x04, 0x00};
  Bytes record = SessionZeros(50);
  record[0] = 0x42;
  record[49] = 0x24;
  pipe_->Arrive({{0x00, 0x03, 0x00, 0x00, 0x00, 0x18},
                 SessionConcat({entry, trailer}),
                 {0x00, 0x04, 0x00, 0x00, 0x00, 0x3C},
                 {0x00, 0x05, 0x00, 0x00, 0x00, 0x32},
                 record,
                 {0x8A, 0xCC, 0x00, 0x00, 0x00, 0x00}});
  Reply reply;
  ASSERT_TRUE(session_->Request(41, {0x01}, &reply));
  EXPECT_EQ(pipe_->waiting(), 0u);
  EXPECT_EQ(reply.error, -30004);
  EXPECT_EQ(reply.code(), 4);
  EXPECT_EQ(reply.length, 0);
  ASSERT_EQ(reply.notices.size(), 3u);

  const auto* changes = std::get_if<ChangeNotices>(&reply.notices[0]);
  ASSERT_NE(changes, nullptr);
  ASSERT_EQ(changes->entries.size(), 1u);
  EXPECT_EQ(changes->entries[0], (NoticeEntry{0x54465137, 128, 0x1234, 1, 0}));
  EXPECT_EQ(changes->trailer, (NoticeEntry{0xE0000001, 0, 0x1234, kTrailerEntryKind, 0}));

  const auto* shutdown = std::get_if<ShutdownNotice>(&reply.notices[1]);
  ASSERT_NE(shutdown, nullptr);
  EXPECT_EQ(shutdown->seconds, 60);

  const auto* pending = std::get_if<PendingData>(&reply.notices[2]);
  ASSERT_NE(pending, nullptr);
  ASSERT_EQ(pending->records.size(), 1u);
  EXPECT_EQ(Bytes(pending->records[0].begin(), pending->records[0].end()), record)
      << "notice data is never unmasked";
}

// Anything out of step fails the read instead of being taken for the next
// message; a channel the server closed fails once what arrived is read.
TEST_F(ClientSessionTest, FramingFaults) {
  struct Case {
    const char* what;
    std::vector<Bytes> arrivals;
    bool closed;
    SessionError error;
  };
  const Case cases[] = {
      {"data shorter than its header",
       {{0, 0, 0, 0, 0, 9}, SessionZeros(8)},
       false,
       SessionError::kProtocol},
      {"a header of 5 bytes", {SessionZeros(5)}, false, SessionError::kProtocol},
      {"kind-3 data not in 12-byte entries",
       {{0, 3, 0, 0, 0, 13}, SessionZeros(13)},
       false,
       SessionError::kProtocol},
      {"kind-5 data not in 50-byte records",
       {{0, 5, 0, 0, 0, 49}, SessionZeros(49)},
       false,
       SessionError::kProtocol},
      {"closed before the reply", {}, true, SessionError::kClosed},
      {"closed between header and data", {{0, 0, 0, 0, 0, 2}}, true, SessionError::kClosed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto pipe = std::make_unique<ScriptedPipe>();
    ScriptedPipe* raw = pipe.get();
    ClientSession session(std::move(pipe));
    ASSERT_TRUE(session.BeginRequest(61, {}));
    for (const Bytes& m : c.arrivals) raw->Arrive(m);
    if (c.closed) raw->CloseByServer();
    Reply reply;
    EXPECT_EQ(session.PollReply(&reply), ClientSession::PollResult::kFailed);
    EXPECT_EQ(session.lastError(), c.error);
  }
}

// The waiting calls run the waiter until the answer is whole, and give up at
// the time limit.
TEST_F(ClientSessionTest, WaitingCallsRunTheWaiterUntilTheAnswerOrTheTimeLimit) {
  Accept();
  int turns = 0;
  session_->SetWaiter([&] {
    // The server answers in two pieces, some turns apart.
    if (++turns == 3) pipe_->Arrive(Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x02});
    if (turns == 5) pipe_->Arrive(Bytes{0x83, 0x00});
  });
  Bytes body = {0x00, 0x00, 0x00, 0x07};
  Reply reply;
  ASSERT_TRUE(session_->Request(kProtocolCheckRequest, body, &reply));
  EXPECT_EQ(turns, 5);
  EXPECT_EQ(reply.data, Bytes({0x83, 0x00}));

  auto pipe = std::make_unique<ScriptedPipe>();
  SessionOptions options;
  options.timeoutMs = 0;
  ClientSession silent(std::move(pipe), options);
  EXPECT_FALSE(silent.Request(61, {}, &reply));
  EXPECT_EQ(silent.lastError(), SessionError::kTimeout);
}

// A header sent by hand (one that announces a body it never sends) is still
// answered in step through ReadReply.
TEST_F(ClientSessionTest, AHandSentHeaderIsAnsweredThroughReadReply) {
  Accept();
  session_->SetMask(0xA1B2C3D4);
  ASSERT_TRUE(session_->pipe()->Send(EncodeRequestHeader(61, 0x7FFFFFFF)));
  EXPECT_EQ(pipe_->sent().back(), Bytes({0x00, 0x3D, 0x7F, 0xFF, 0xFF, 0xFF}));
  pipe_->Arrive({{0xFF, 0x94, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}});
  Reply reply;
  ASSERT_TRUE(session_->ReadReply(61, &reply));
  EXPECT_EQ(reply.error, -108);
  ASSERT_TRUE(session_->Request(61, {}, &reply));
  EXPECT_EQ(reply.error, 0) << "the next reply is read in step";
  EXPECT_EQ(pipe_->waiting(), 0u);
}

TEST_F(ClientSessionTest, LoginAnswersTheServersResult) {
  auto pipe = std::make_unique<ScriptedPipe>();
  ScriptedPipe* raw = pipe.get();
  ClientSession session(std::move(pipe));
  SInt16 result = 0;
  raw->Arrive(Bytes{0xD9, 0x06, 0x00, 0x00, 0x00, 0x00});  // -9978
  ASSERT_TRUE(session.Login("bob", "ab", &result));
  EXPECT_EQ(result, kLoginWrongUserOrPassword);
  EXPECT_FALSE(session.loggedIn());
  ASSERT_EQ(raw->sent().size(), 2u);
  EXPECT_EQ(raw->sent()[0], Bytes({0x00, 0xC4, 0x00, 0x00, 0x00, 0x81}));
  EXPECT_EQ(raw->sent()[1], LoginBody("q7client", "bob", "ab", "q7client", false));

  raw->Arrive(Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  ASSERT_TRUE(session.Login("bob", "right", &result, false));
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(session.loggedIn());
  EXPECT_EQ(raw->sent()[2][1], kLoginRequest);
}

// The forms that later requests answer in, driven through the rule table.
TEST_F(ClientSessionTest, ReplyRulesReadEachForm) {
  Accept();
  ReplyRule pieces;
  pieces.form = ReplyForm::kPieces;
  pieces.pieceSize = 4;
  pieces.pieceRuns = [](const Bytes& data) {
    return std::vector<SInt64>{SInt64(data[3]), SInt64(data[7])};
  };
  session_->replyRules().Set(121, pieces);
  pipe_->Arrive({{0, 0, 0, 0, 0, 8},
                 {0, 0, 0, 10, 0, 0, 0, 3},
                 SessionZeros(4),
                 SessionZeros(4),
                 SessionZeros(2),
                 SessionZeros(3)});
  Reply reply;
  ASSERT_TRUE(session_->Request(121, {0, 1}, &reply));
  ASSERT_EQ(reply.pieces.size(), 4u);
  EXPECT_EQ(reply.pieces[2].size(), 2u) << "the last piece of a run is the remainder";
  EXPECT_EQ(reply.pieces[3].size(), 3u);

  ReplyRule fixed;
  fixed.form = ReplyForm::kBare;
  fixed.bareLength = 12;
  session_->replyRules().Set(35, fixed);
  pipe_->Arrive(Bytes(12, 0x5A));
  ASSERT_TRUE(session_->Request(35, {1}, &reply));
  EXPECT_EQ(reply.data, Bytes(12, 0x5A));
  EXPECT_TRUE(reply.notices.empty());
  pipe_->Arrive(Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(session_->Request(35, {1}, &reply));
  EXPECT_TRUE(reply.refused()) << "a refusal still comes as a reply header";

  ReplyRule counted;
  counted.form = ReplyForm::kBare;
  session_->replyRules().Set(166, counted);
  // The length goes as a message of its own, ahead of the data's.
  pipe_->Arrive({{0, 0, 0, 3}, {'a', 'b', 'c'}});
  ASSERT_TRUE(session_->Request(166, {1}, &reply));
  EXPECT_EQ(reply.data, Bytes({'a', 'b', 'c'}));

  ReplyRule none;
  none.form = ReplyForm::kNone;
  session_->replyRules().Set(36, none);
  ASSERT_TRUE(session_->Request(36, {1}, &reply));
  EXPECT_EQ(session_->replyRules().Find(36, true).form, ReplyForm::kNormal)
      << "API connections get ordinary replies";

  // Progress: the range, two values and the end, each answered with two
  // bytes (-1 once the handler asks to stop), then the reply itself.
  ReplyRule progress;
  progress.form = ReplyForm::kProgress;
  session_->replyRules().Set(48, progress);
  std::vector<std::pair<SInt32, SInt32>> seen;
  session_->SetProgressHandler([&](SInt32 current, SInt32 maximum) {
    seen.push_back({current, maximum});
    return current >= 50;
  });
  pipe_->Arrive({{0, 0, 0, 0, 0, 4},
                 {0, 0, 0, 100},
                 {0, 0, 0, 0, 0, 10},
                 {0, 0, 0, 0, 0, 50},
                 {0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
                 {0, 0, 0, 0, 0, 0}});
  const size_t sentBefore = pipe_->sent().size();
  ASSERT_TRUE(session_->Request(48, {1}, &reply));
  EXPECT_EQ(reply.progressMaximum, 100);
  EXPECT_EQ(seen, (std::vector<std::pair<SInt32, SInt32>>{{10, 100}, {50, 100}, {-1, 100}}));
  EXPECT_EQ(reply.progress, (std::vector<SInt32>{10, 50}));
  ASSERT_EQ(pipe_->sent().size(), sentBefore + 2 + 3);
  EXPECT_EQ(pipe_->sent()[sentBefore + 2], Bytes({0x00, 0x00}));
  EXPECT_EQ(pipe_->sent()[sentBefore + 3], Bytes({0xFF, 0xFF}));
  EXPECT_EQ(pipe_->sent()[sentBefore + 4], Bytes({0xFF, 0xFF}));
  EXPECT_EQ(reply.length, 0);
}

// The standard rules of a full connection against answers written by hand:
// a reply header is a 6-byte message, a bare answer of 35 or 97 one 16-byte
// message and of 122 one 12-byte message, so a range header and a bare
// answer that begins with the same six bytes are told apart by length.
TEST_F(ClientSessionTest, StandardRulesTellARangeFromABareAnswerByMessageLength) {
  Accept();
  const Bytes rangeHeader{0, 0, 0, 0, 0, 4};
  // A bare answer of a count of 0 and 262,144 record numbers.
  const Bytes bare16{0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
  const Bytes bare12{0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 7};
  const Bytes progressAt5{0, 0, 0, 0, 0, 5};
  const Bytes endMessage{0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes shutdownNotice{0, 4, 0, 0, 0, 30};
  struct Case {
    const char* what;
    SInt16 code;
    std::vector<Bytes> arriving;
    Bytes data;
    SInt32 maximum;
    std::vector<SInt32> progress;
    size_t notices;
  };
  const std::vector<Case> cases = {
      {"35 bare alone", 35, {bare16}, bare16, -1, {}, 0},
      {"97 bare alone", 97, {bare16}, bare16, -1, {}, 0},
      {"122 bare alone", 122, {bare12}, bare12, -1, {}, 0},
      {"35 after a range, a value and the end",
       35,
       {rangeHeader, {0, 0, 0, 100}, progressAt5, endMessage, bare16},
       bare16,
       100,
       {5},
       0},
      {"122 after a notice and a range",
       122,
       {shutdownNotice, rangeHeader, {0, 0, 0, 50}, endMessage, bare12},
       bare12,
       50,
       {},
       1},
      {"94 length then data", 94, {{0, 0, 0, 3}, {1, 'a', 0}}, {1, 'a', 0}, -1, {}, 0},
      {"94 after a range",
       94,
       {rangeHeader, {0, 0, 0, 8}, progressAt5, endMessage, {0, 0, 0, 2}, {0, 0}},
       {0, 0},
       8,
       {5},
       0},
      {"94 over an empty selection", 94, {{0, 0, 0, 0}}, {}, -1, {}, 0},
      {"166 length then data", 166, {{0, 0, 0, 2}, {7, 8}}, {7, 8}, -1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Bytes& m : c.arriving) pipe_->Arrive(m);
    const size_t sentBefore = pipe_->sent().size();
    Reply reply;
    ASSERT_TRUE(session_->Request(c.code, {0, 1}, &reply));
    EXPECT_EQ(pipe_->waiting(), 0u) << "the whole answer is read, nothing is left behind";
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, c.data);
    EXPECT_EQ(reply.progressMaximum, c.maximum);
    EXPECT_EQ(reply.progress, c.progress);
    EXPECT_EQ(reply.notices.size(), c.notices);
    // The request's two messages, then one answer of 0 per progress and end
    // message.
    const size_t answers = c.maximum < 0 ? 0 : c.progress.size() + 1;
    ASSERT_EQ(pipe_->sent().size(), sentBefore + 2 + answers);
    for (size_t i = 0; i < answers; ++i)
      EXPECT_EQ(pipe_->sent()[sentBefore + 2 + i], Bytes({0, 0}));
  }
}

TEST_F(ClientSessionTest, StandardRulesErrorsAndTheOtherForms) {
  Accept();
  Reply reply;
  // 94's failure: the negative error as a bare int32.
  pipe_->Arrive(Bytes{0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(session_->Request(94, {1}, &reply));
  EXPECT_EQ(reply.error, -1);
  EXPECT_TRUE(reply.data.empty());
  // 166's errors and 35's refusals come as ordinary reply headers.
  pipe_->Arrive(Bytes{0xD9, 0x0C, 0, 0, 0, 0});
  ASSERT_TRUE(session_->Request(166, {1}, &reply));
  EXPECT_EQ(reply.error, -9972);
  pipe_->Arrive(Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(session_->Request(35, {1}, &reply));
  EXPECT_TRUE(reply.refused());
  // 36 and 93 answer nothing on a full connection once they ran.
  Bytes sort(4 + 96, 0);
  sort[1] = 1;  // one level
  sort[3] = 1;  // table 1
  sort[5] = 1;  // field 1
  for (const auto& [code, body] : {std::pair<SInt16, Bytes>{36, sort}, {93, {0, 0, 0, 1, 0, 1}}}) {
    ASSERT_TRUE(session_->Request(code, body, &reply));
    EXPECT_EQ(pipe_->waiting(), 0u);
  }
  // A bare answer of the wrong length is out of step.
  pipe_->Arrive(Bytes(12, 0));
  EXPECT_FALSE(session_->Request(35, {1}, &reply));
  EXPECT_EQ(session_->lastError(), SessionError::kProtocol);
}

// A sort or a relation through one field that the caller knows reports
// progress: the answer is the range, the values and the end, each answered,
// and nothing after; an immediate error is the whole answer.
TEST_F(ClientSessionTest, ProgressOfAnOperationThatAnswersNothing) {
  Accept();
  for (SInt16 code : {36, 93}) {
    ReplyRule rule = session_->replyRules().Find(code, false);
    ASSERT_EQ(rule.form, ReplyForm::kNone);
    rule.progress = true;
    session_->replyRules().Set(code, rule);
  }
  session_->SetProgressHandler([](SInt32 current, SInt32) { return current == 7; });
  struct Case {
    const char* what;
    SInt16 code;
    std::vector<Bytes> arriving;
    SInt16 error;
    SInt32 maximum;
    std::vector<SInt32> progress;
    std::vector<Bytes> answers;
  };
  const std::vector<Case> cases = {
      {"a sort to its end",
       36,
       {{0, 0, 0, 0, 0, 4}, {0, 0, 0, 9}, {0, 0, 0, 0, 0, 3}, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
       0,
       9,
       {3},
       {{0, 0}, {0, 0}}},
      {"a sort stopped",
       36,
       {{0, 0, 0, 0, 0, 4}, {0, 0, 0, 9}, {0, 0, 0, 0, 0, 7}, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
       0,
       9,
       {7},
       {{0xFF, 0xFF}, {0xFF, 0xFF}}},
      {"a field without a relation", 93, {{0xD9, 0x21, 0, 0, 0, 0}}, -9951, -1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Bytes& m : c.arriving) pipe_->Arrive(m);
    const size_t sentBefore = pipe_->sent().size();
    Reply reply;
    ASSERT_TRUE(session_->Request(c.code, {1}, &reply));
    EXPECT_EQ(pipe_->waiting(), 0u) << "the whole answer is read, nothing is left behind";
    EXPECT_EQ(reply.code(), c.error);
    EXPECT_EQ(reply.progressMaximum, c.maximum);
    EXPECT_EQ(reply.progress, c.progress);
    const std::vector<Bytes> answers(pipe_->sent().begin() + SInt64(sentBefore) + 2,
                                     pipe_->sent().end());
    EXPECT_EQ(answers, c.answers);
  }
}

TEST_F(ClientSessionTest, ApiConnectionsGetOrdinaryRepliesForEveryDataCode) {
  Accept();
  session_->SetApi(true);
  for (SInt16 code : {16, 35, 36, 39, 91, 92, 93, 94, 97, 122, 166, 189}) {
    SCOPED_TRACE(code);
    // A reply of error 0 and 4 bytes is the answer itself: no progress goes
    // to an API connection.
    pipe_->Arrive({{0, 0, 0, 0, 0, 4}, {0, 0, 0, 9}});
    Reply reply;
    ASSERT_TRUE(session_->Request(code, {1}, &reply));
    EXPECT_EQ(reply.data, Bytes({0, 0, 0, 9}));
    EXPECT_EQ(reply.progressMaximum, -1);
  }
}

// The stop switch: once the handler asks to stop, every later progress
// message and the end message are answered -1.
TEST_F(ClientSessionTest, TheStopSwitchHoldsToTheEndMessage) {
  Accept();
  // The handler asks to stop at 2 only; the switch stays on afterwards.
  session_->SetProgressHandler([](SInt32 current, SInt32) { return current == 2; });
  pipe_->Arrive({{0, 0, 0, 0, 0, 4},
                 {0, 0, 0, 10},
                 {0, 0, 0, 0, 0, 1},
                 {0, 0, 0, 0, 0, 2},
                 {0, 0, 0, 0, 0, 3},
                 {0, 0x2B, 0xFF, 0xFF, 0xFF, 0xFF},
                 {0, 0, 0, 0, 0, 0}});
  const size_t sentBefore = pipe_->sent().size();
  Reply reply;
  ASSERT_TRUE(session_->Request(16, {1}, &reply));
  EXPECT_EQ(reply.progress, (std::vector<SInt32>{1, 2, 3}));
  EXPECT_EQ(reply.progressMaximum, 10);
  const std::vector<Bytes> answers(pipe_->sent().begin() + SInt64(sentBefore) + 2,
                                   pipe_->sent().end());
  EXPECT_EQ(answers, (std::vector<Bytes>{{0, 0}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}}));
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.length, 0);
}

// 36 and 93 are answered on a full connection when the server did not run
// them: a body it refuses (what the body shows, and with the structure's
// shape the tables, fields and relations) is read as an ordinary reply, and
// the next request's answer is its own.
TEST_F(ClientSessionTest, RefusedSortsAndRelationsAreReadAndTheRestAreNot) {
  Accept();
  Reply reply;
  // A short sort body: refused with -1 (error 0, length -1).
  pipe_->Arrive(Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_TRUE(session_->Request(36, {0, 1}, &reply));
  EXPECT_TRUE(reply.refused());
  EXPECT_EQ(pipe_->waiting(), 0u);
  // A sort of no level: -9965.
  pipe_->Arrive(Bytes{0xD9, 0x13, 0, 0, 0, 0});
  ASSERT_TRUE(session_->Request(36, {0, 0, 0, 1}, &reply));
  EXPECT_EQ(reply.code(), -9965);

  // With the shape: table 1 of two fields, the second related to table 2;
  // table 2 of one field.
  StructureShape shape;
  shape.relatedTables = {{0, 2}, {0}};
  UseStructureShape(session_.get(), shape);
  Bytes sort(4 + 96, 0);
  sort[1] = 1;
  sort[3] = 1;
  sort[5] = 3;  // field 3 of a table of 2
  pipe_->Arrive(Bytes{0xD9, 0x0D, 0, 0, 0, 0});
  ASSERT_TRUE(session_->Request(36, sort, &reply));
  EXPECT_EQ(reply.code(), -9971);
  // A field without a relation: -9951 at once.
  pipe_->Arrive(Bytes{0xD9, 0x21, 0, 0, 0, 0});
  ASSERT_TRUE(session_->Request(93, {0, 0, 0, 1, 0, 1}, &reply));
  EXPECT_EQ(reply.code(), -9951);
  // Through the related field the relation runs: nothing is read, and the
  // reply that comes next is the next request's.
  ASSERT_TRUE(session_->Request(93, {0, 0, 0, 2, 0, 1}, &reply));
  sort[5] = 2;
  ASSERT_TRUE(session_->Request(36, sort, &reply));
  EXPECT_EQ(pipe_->sent().size(), 12u) << "six requests, each a header and a body";
  pipe_->Arrive({{0, 0, 0, 0, 0, 2}, {0, 1}});
  ASSERT_TRUE(session_->Request(51, {}, &reply));
  EXPECT_EQ(reply.data, (Bytes{0, 1}));
}

}  // namespace
}  // namespace q7client
