// The running q7server keeps a client's sets and named selections: an
// interprocess set belongs to the machine that made it (a second machine,
// here a connection from 127.0.0.2, neither sees nor lists it under the same
// name), whole sets go out and come back byte for byte, and hostile bodies,
// table numbers and bit counts are answered in step with an error.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientConnection.h"
#include "client/ClientSession.h"
#include "platform/Endian.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;
using q7client::Reply;

constexpr SInt16 kSetErrNoSet = -30039;
constexpr SInt16 kTableOutOfRange = -9972;
constexpr SInt16 kMalformed = -1;
constexpr size_t kSetHead = 96;

// A name field: the length byte, the characters, zeros to `field` bytes
// (0: just the name).
Bytes SetsName(const std::string& name, size_t field = 81) {
  Bytes out(std::max(field, name.size() + 1), 0);
  out[0] = UInt8(name.size());
  std::memcpy(out.data() + 1, name.data(), name.size());
  return out;
}

Bytes SetsNameAndLongs(const std::string& name, std::vector<SInt32> longs) {
  Bytes out = SetsName(name);
  out.resize(82, 0);
  for (SInt32 v : longs) {
    out.resize(out.size() + 4);
    platform::WriteBE32(out.data() + out.size() - 4, UInt32(v));
  }
  return out;
}

// A set record as the wire carries it: link word, position, table, bit
// count, the 81-byte name, then the bit bytes.
Bytes SetsRecord(SInt16 table, SInt32 bits, const std::string& name, size_t bitBytes) {
  Bytes out(kSetHead + bitBytes, 0);
  platform::WriteBE32(out.data(), 0x11223344);  // ignored
  platform::WriteBE32(out.data() + 4, 0);
  platform::WriteBE16(out.data() + 8, UInt16(table));
  platform::WriteBE32(out.data() + 10, UInt32(bits));
  out[14] = UInt8(name.size());
  std::memcpy(out.data() + 15, name.data(), name.size());
  return out;
}

// The entries of a 164 or 165 list: names with their tables.
std::vector<std::pair<std::string, SInt16>> SetsListed(const Bytes& data) {
  std::vector<std::pair<std::string, SInt16>> out;
  size_t at = 0;
  while (at < data.size() && data[at] != 0) {
    const size_t n = data[at];
    if (at + 1 + n + 6 > data.size()) break;
    out.emplace_back(std::string(reinterpret_cast<const char*>(data.data() + at + 1), n),
                     SInt16(platform::ReadBE16(data.data() + at + 1 + n)));
    at += 1 + n + 6;
  }
  return out;
}

// A logged-in full client on a connection from `source` (another machine
// for the server when it is not 127.0.0.1).
class SetsMachine {
 public:
  bool Start(UInt16 port, const char* source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
      ::close(fd);
      return false;
    }
    connection_ = std::make_unique<q7client::ClientConnection>();
    connection_->Adopt(fd);
    if (!connection_->PumpUntil(
            [&] { return connection_->state() == q7client::ConnectionState::kReady; },
            ServerHarness::kClientWaitMs))
      return false;
    const UInt16 channel = connection_->OpenChannel();
    if (channel == 0) return false;
    q7client::SessionOptions options;
    options.timeoutMs = ServerHarness::kClientWaitMs;
    options.pumpWaitMs = 20;
    session_ = std::make_unique<q7client::ClientSession>(
        q7client::ChannelPipe(connection_.get(), channel), options);
    q7client::HandshakeAnswer answer;
    SInt16 result = 1;
    return session_->ReadStatus() && session_->status() == 0 &&
           session_->Handshake(true, &answer) && session_->Login("Designer", "", &result) &&
           result == 0;
  }
  Reply Ask(SInt16 code, const Bytes& body = {}) {
    Reply reply;
    EXPECT_TRUE(session_->Request(code, body, &reply)) << "no reply to " << code;
    return reply;
  }

 private:
  std::unique_ptr<q7client::ClientConnection> connection_;
  std::unique_ptr<q7client::ClientSession> session_;
};

class SetRequestsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness_.Start());
    ASSERT_TRUE(first_.Start(harness_.port(), "127.0.0.1")) << harness_.server().output();
    ASSERT_TRUE(second_.Start(harness_.port(), "127.0.0.2")) << harness_.server().output();
  }

  ServerHarness harness_;
  SetsMachine first_;
  SetsMachine second_;
};

TEST_F(SetRequestsServerTest, InterprocessSetsBelongToTheMachineThatMadeThem) {
  ASSERT_EQ(first_.Ask(155, SetsNameAndLongs("<>shared", {1})).error, 0);
  ASSERT_EQ(first_.Ask(155, SetsNameAndLongs("own", {1})).error, 0);

  // The first machine finds it; the second does not, under the same name.
  EXPECT_EQ(first_.Ask(167, SetsName("<>shared")).data, (Bytes{0, 1}));
  const Reply unseen = second_.Ask(167, SetsName("<>shared"));
  EXPECT_EQ(unseen.error, 0);
  EXPECT_EQ(unseen.data, (Bytes{0, 0}));
  EXPECT_EQ(second_.Ask(158, SetsName("<>shared")).error, kSetErrNoSet);

  // 164 lists the process's own set and the machine's interprocess one,
  // the latter without its suffix; the second machine lists neither.
  const Reply listed = first_.Ask(164);
  ASSERT_EQ(listed.error, 0);
  const auto entries = SetsListed(listed.data);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<std::string, SInt16>{"own", 1}));
  EXPECT_EQ(entries[1].second, 1);
  EXPECT_EQ(entries[1].first.substr(entries[1].first.size() - 6), "shared");
  EXPECT_EQ(entries[1].first.find('_'), std::string::npos) << entries[1].first;
  EXPECT_EQ(listed.data.back(), 0) << "the list ends with an empty name";
  EXPECT_EQ(SetsListed(second_.Ask(164).data).size(), 0u);

  // A set of the same name made by the second machine is another set:
  // clearing it leaves the first machine's.
  ASSERT_EQ(second_.Ask(155, SetsNameAndLongs("<>shared", {1})).error, 0);
  EXPECT_EQ(second_.Ask(159, SetsName("<>shared")).error, 0);
  EXPECT_EQ(first_.Ask(167, SetsName("<>shared")).data, (Bytes{0, 1}));
}

TEST_F(SetRequestsServerTest, WholeSetsCombinationsAndUnknownNames) {
  // 157 stores the record; 158 gives it back with the link word cleared.
  Bytes record = SetsRecord(1, 0, "kept", 2);
  platform::WriteBE32(record.data() + 4, 7);
  ASSERT_EQ(first_.Ask(157, record).error, 0);
  const Reply fetched = first_.Ask(158, SetsName("kept", 0));
  ASSERT_EQ(fetched.error, 0);
  Bytes expected = record;
  platform::WriteBE32(expected.data(), 0);
  EXPECT_EQ(fetched.data, expected);

  // 161 reads an int16 and three plain length-prefixed names.
  ASSERT_EQ(first_.Ask(155, SetsNameAndLongs("other", {1})).error, 0);
  Bytes combine{0, 3};
  for (const char* name : {"kept", "other", "result"}) {
    const Bytes n = SetsName(name, 0);
    combine.insert(combine.end(), n.begin(), n.end());
  }
  EXPECT_EQ(first_.Ask(161, combine).error, 0);
  EXPECT_EQ(first_.Ask(167, SetsName("result")).data, (Bytes{0, 1}));
  combine[1] = 1;
  combine[3] = 'x';  // "xept" does not exist
  EXPECT_EQ(first_.Ask(161, combine).error, kSetErrNoSet);

  const Reply unknown = first_.Ask(167, SetsName("nothing"));
  EXPECT_EQ(unknown.error, 0);
  EXPECT_EQ(unknown.data, (Bytes{0, 0}));
  EXPECT_EQ(first_.Ask(158, SetsName("nothing")).error, kSetErrNoSet);
  EXPECT_EQ(first_.Ask(159, SetsName("nothing")).error, kSetErrNoSet);
}

TEST_F(SetRequestsServerTest, HostileBodiesAreAnsweredInStep) {
  struct Row {
    const char* what;
    SInt16 code;
    Bytes body;
    SInt16 error;
  };
  auto table16 = [](SInt16 table) {
    Bytes body = {UInt8(UInt16(table) >> 8), UInt8(table)};
    const Bytes n = SetsName("sel");
    body.insert(body.end(), n.begin(), n.end());
    body.resize(88, 0);
    return body;
  };
  auto recordList = [](SInt16 table, SInt32 count, std::vector<SInt32> records) {
    Bytes body = SetsName("list");
    body.resize(92, 0);
    platform::WriteBE16(body.data() + 84, UInt16(table));
    platform::WriteBE16(body.data() + 86, 2);
    platform::WriteBE32(body.data() + 88, UInt32(count));
    for (SInt32 r : records) {
      body.resize(body.size() + 4);
      platform::WriteBE32(body.data() + body.size() - 4, UInt32(r));
    }
    return body;
  };
  const Row rows[] = {
      {"83 empty body", 83, {}, kMalformed},
      {"83 table 0", 83, table16(0), kTableOutOfRange},
      {"83 table -1", 83, table16(-1), kTableOutOfRange},
      {"83 table count + 1", 83, table16(2), kTableOutOfRange},
      {"86 table 32767", 86, table16(32767), kTableOutOfRange},
      {"183 table 0", 183, table16(0), kTableOutOfRange},
      {"183 table count + 1", 183, table16(2), kTableOutOfRange},
      {"84 short", 84, {0}, kMalformed},
      {"85 name past the body", 85, {0, 0, 9, 'a'}, kMalformed},
      {"151 short", 151, Bytes(131, 0), kMalformed},
      {"152 short", 152, {0, 0, 0}, kMalformed},
      {"153 empty", 153, {}, kMalformed},
      {"154 short", 154, SetsName("s"), kMalformed},
      {"155 table 0", 155, SetsNameAndLongs("s", {0}), kTableOutOfRange},
      {"155 table -1", 155, SetsNameAndLongs("s", {-1}), kTableOutOfRange},
      {"155 table count + 1", 155, SetsNameAndLongs("s", {2}), kTableOutOfRange},
      {"155 table 32767", 155, SetsNameAndLongs("s", {32767}), kTableOutOfRange},
      {"155 table 65537", 155, SetsNameAndLongs("s", {65537}), kTableOutOfRange},
      {"156 short", 156, SetsNameAndLongs("s", {1, 0}), kMalformed},
      {"157 short head", 157, Bytes(95, 0), kMalformed},
      {"157 table 0", 157, SetsRecord(0, 0, "s", 2), kTableOutOfRange},
      {"157 table count + 1", 157, SetsRecord(2, 0, "s", 2), kTableOutOfRange},
      {"157 table 32767", 157, SetsRecord(32767, 0, "s", 2), kTableOutOfRange},
      {"157 bits past the body", 157, SetsRecord(1, 4096, "s", 2), kMalformed},
      {"157 bits past the table", 157, SetsRecord(1, 16, "s", 2), kMalformed},
      {"157 negative bits", 157, SetsRecord(1, -8, "s", 2), kMalformed},
      {"158 empty", 158, {}, kMalformed},
      {"158 name past the body", 158, {5, 'a'}, kMalformed},
      {"159 empty", 159, {}, kMalformed},
      {"160 empty", 160, {}, kMalformed},
      {"161 no names", 161, {0, 3}, kMalformed},
      {"161 name past the body", 161, {0, 3, 1, 'a', 1, 'b', 7, 'c'}, kMalformed},
      {"162 one name", 162, {1, 'a'}, kMalformed},
      {"167 empty", 167, {}, kMalformed},
      {"171 short", 171, Bytes(91, 0), kMalformed},
      {"171 table 0", 171, recordList(0, 0, {}), kTableOutOfRange},
      {"171 table count + 1", 171, recordList(2, 0, {}), kTableOutOfRange},
      {"171 count past the body", 171, recordList(1, 3, {0}), kMalformed},
      {"171 negative count", 171, recordList(1, -1, {}), kMalformed},
      {"171 record the table lacks", 171, recordList(1, 1, {0}), kMalformed},
      {"183 empty", 183, {}, kMalformed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Reply reply = first_.Ask(row.code, row.body);
    EXPECT_EQ(reply.error, row.error);
    EXPECT_TRUE(reply.data.empty());
  }
  // Nothing hostile was stored, and the connection still serves.
  EXPECT_EQ(SetsListed(first_.Ask(164).data).size(), 0u);
  EXPECT_EQ(first_.Ask(171, recordList(1, 0, {})).error, 0);
}

}  // namespace
