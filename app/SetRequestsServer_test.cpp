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

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientConnection.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ServerPublication.h"
#include "platform/Endian.h"
#include "platform/Files.h"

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

// The entries of a 164 or 165 list: name, table and count each.
struct SetsEntry {
  std::string name;
  SInt16 table = 0;
  SInt32 count = 0;
  bool operator==(const SetsEntry&) const = default;
};
std::vector<SetsEntry> SetsListed(const Bytes& data) {
  std::vector<SetsEntry> out;
  size_t at = 0;
  while (at < data.size() && data[at] != 0) {
    const size_t n = data[at];
    if (at + 1 + n + 6 > data.size()) break;
    const UInt8* p = data.data() + at + 1;
    out.push_back({std::string(reinterpret_cast<const char*>(p), n),
                   SInt16(platform::ReadBE16(p + n)), SInt32(platform::ReadBE32(p + n + 2))});
    at += 1 + n + 6;
  }
  return out;
}

// A logged-in full client on a connection from `source` (another machine
// for the server when it is not 127.0.0.1).
class SetsMachine {
 public:
  bool Start(UInt16 port, const char* source, bool api = false, const char* password = "") {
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
    options.api = api;
    options.timeoutMs = ServerHarness::kClientWaitMs;
    options.pumpWaitMs = 20;
    session_ = std::make_unique<q7client::ClientSession>(
        q7client::ChannelPipe(connection_.get(), channel), options);
    q7client::HandshakeAnswer answer;
    SInt16 result = 1;
    return session_->ReadStatus() && session_->status() == 0 &&
           session_->Handshake(true, &answer) && session_->Login("Designer", password, &result) &&
           result == 0;
  }
  Reply Ask(SInt16 code, const Bytes& body = {}) {
    Reply reply;
    EXPECT_TRUE(session_->Request(code, body, &reply))
        << "no reply to " << code << ": " << q7client::DescribeSessionError(session_->lastError());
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
  EXPECT_EQ(entries[0], (SetsEntry{"own", 1, 0}));
  EXPECT_EQ(entries[1].table, 1);
  // The listed name is the client's (the prefix, then "shared"), so it
  // finds the set again.
  const std::string listedName = entries[1].name;
  EXPECT_EQ(listedName.substr(listedName.size() - 6), "shared");
  EXPECT_LE(listedName.size(), 8u) << listedName;
  EXPECT_EQ(first_.Ask(167, SetsName(listedName)).data, (Bytes{0, 1}));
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
      {"152 name past the body", 152, {0, 0, 0, 1, 9, 'a'}, kMalformed},
      {"154 table 0", 154, SetsNameAndLongs("s", {0, 0}), kTableOutOfRange},
      {"154 table -1", 154, SetsNameAndLongs("s", {-1, 0}), kTableOutOfRange},
      {"154 table count + 1", 154, SetsNameAndLongs("s", {2, 0}), kTableOutOfRange},
      {"154 table 32767", 154, SetsNameAndLongs("s", {32767, 0}), kTableOutOfRange},
      {"153 empty", 153, {}, kMalformed},
      {"154 short", 154, SetsName("s"), kMalformed},
      {"155 table 0", 155, SetsNameAndLongs("s", {0}), kTableOutOfRange},
      {"155 table -1", 155, SetsNameAndLongs("s", {-1}), kTableOutOfRange},
      {"155 table count + 1", 155, SetsNameAndLongs("s", {2}), kTableOutOfRange},
      {"155 table 32767", 155, SetsNameAndLongs("s", {32767}), kTableOutOfRange},
      {"155 table 65537", 155, SetsNameAndLongs("s", {65537}), kTableOutOfRange},
      {"156 short", 156, SetsNameAndLongs("s", {1, 0}), kMalformed},
      {"156 table 0", 156, SetsNameAndLongs("s", {0, 0, 1}), kTableOutOfRange},
      {"156 table count + 1", 156, SetsNameAndLongs("s", {2, 0, 1}), kTableOutOfRange},
      {"156 table 32767", 156, SetsNameAndLongs("s", {32767, 0, 1}), kTableOutOfRange},
      {"157 short head", 157, Bytes(95, 0), kMalformed},
      {"157 table 0", 157, SetsRecord(0, 0, "s", 2), kTableOutOfRange},
      {"157 table count + 1", 157, SetsRecord(2, 0, "s", 2), kTableOutOfRange},
      {"157 table 32767", 157, SetsRecord(32767, 0, "s", 2), kTableOutOfRange},
      {"157 transaction copy of table count + 1", 157, SetsRecord(-2, 0, "s", 2), kTableOutOfRange},
      {"157 transaction copy of table -32768", 157, SetsRecord(-32768, 0, "s", 2),
       kTableOutOfRange},
      {"157 a transaction bit without a transaction", 157, SetsRecord(-1, 1, "s", 2), kMalformed},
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
      {"183 table -1", 183, table16(-1), kTableOutOfRange},
      {"183 table 32767", 183, table16(32767), kTableOutOfRange},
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

// ---- Over stored records: the bundled sample, whose [Customers] (table 1)
// gets six records (ID 10 to 15, record numbers 0 to 5) from an API client
// before each test, and whose [Invoices] (table 2) stays empty. ----

namespace {

constexpr SInt16 kSetsCustomers = 1;
constexpr SInt16 kSetsInvoices = 2;
constexpr SInt16 kSetsDifferentTables = -30035;
constexpr SInt16 kNoNamedSelection = -9977;

void SetsPut16(Bytes* out, SInt32 value) {
  out->push_back(UInt8(UInt32(value) >> 8));
  out->push_back(UInt8(value));
}
void SetsPut32(Bytes* out, SInt32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(UInt8(UInt32(value) >> shift));
}
void SetsPutName(Bytes* out, const std::string& name) {
  out->push_back(UInt8(name.size()));
  out->insert(out->end(), name.begin(), name.end());
}

// 92 on an API connection: one column, [Customers]ID as longints.
Bytes SetsCustomerIds(std::vector<SInt32> ids) {
  Bytes body;
  for (SInt32 v : {1, SInt32(kSetsCustomers), 0, 1, 9}) SetsPut16(&body, v);
  SetsPut32(&body, SInt32(ids.size()));
  for (SInt32 id : ids) SetsPut32(&body, id);
  return body;
}

// 171: name, table at 84, mode at 86, count at 88, the records from 92.
Bytes SetsRecordList(const std::string& name, SInt16 table, SInt16 mode, SInt32 count,
                     const std::vector<SInt32>& records) {
  Bytes body = SetsName(name);
  body.resize(84, 0);
  SetsPut16(&body, table);
  SetsPut16(&body, mode);
  SetsPut32(&body, count);
  for (SInt32 r : records) SetsPut32(&body, r);
  return body;
}

// 161: the operation, then three names with no padding.
Bytes SetsCombine(SInt16 operation, const std::string& a, const std::string& b,
                  const std::string& result) {
  Bytes body;
  SetsPut16(&body, operation);
  for (const std::string* name : {&a, &b, &result}) SetsPutName(&body, *name);
  return body;
}

// 83, 84, 85, 86 and 183: table, name at 2, position at 84.
Bytes SetsSelectionBody(SInt16 table, const std::string& name, SInt32 position = 0) {
  Bytes body;
  SetsPut16(&body, table);
  const Bytes n = SetsName(name);
  body.insert(body.end(), n.begin(), n.end());
  body.resize(84, 0);
  SetsPut32(&body, position);
  return body;
}

// 151: kind, the int16 and int32 after it, the name at 8, the variable
// reference at 90, int32 at 122 and 126, two bytes at 130.
Bytes SetsDestination(SInt16 kind, const std::string& name) {
  Bytes body;
  SetsPut16(&body, kind);
  SetsPut16(&body, 7);
  SetsPut32(&body, 70000);
  const Bytes n = SetsName(name);
  body.insert(body.end(), n.begin(), n.end());
  body.resize(90, 0);
  body.resize(122, 0xA5);
  SetsPut32(&body, -2);
  SetsPut32(&body, 3);
  body.push_back(1);
  body.push_back(0);
  return body;
}

std::vector<SInt32> SetsInt32s(const Bytes& data) {
  std::vector<SInt32> out;
  for (size_t at = 0; at + 4 <= data.size(); at += 4)
    out.push_back(SInt32(platform::ReadBE32(data.data() + at)));
  return out;
}

// The records a set holds, as 158 sends it.
std::vector<SInt32> SetsFetched(SetsMachine& machine, const std::string& name) {
  const Reply reply = machine.Ask(158, SetsName(name, 0));
  q7client::SetRecord set;
  EXPECT_EQ(reply.error, 0) << name;
  EXPECT_TRUE(q7client::ParseSetRecord(reply.data, &set)) << name;
  return set.records;
}

// The sample admits clients of 127.0.0.1 alone; these tests need a second
// machine at 127.0.0.2, so they serve a copy of it whose address list
// admits the loopback network.
class SetRequestsSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::test::MakeTempFolder("q7setsample.");
    ASSERT_FALSE(folder_.empty());
    ASSERT_TRUE(apptest::CopyFolderFiles(apptest::HarnessSampleFolder(), folder_));
    InitPseudoResources();
    const SInt16 ref =
        OpenPseudoResFile(platform::ColonPathFromPosix(folder_ + "/Sample.Q7B"), false);
    ASSERT_GT(ref, 0);
    UsePseudoResFile(ref);
    AddressListRows rows;
    rows.allow = {true};
    rows.patterns = {"127.0.0.*"};
    ASSERT_EQ(SaveAddressListFromDialog(rows, 'ALDN', -1, true), noErr);
    ClosePseudoResFile(ref, true);
    harness_.ServeFixtureFolder(folder_);
    ASSERT_TRUE(harness_.Start());
    ASSERT_TRUE(api_.Start(harness_.port(), "127.0.0.1", true, "design"))
        << harness_.server().output();
    ASSERT_EQ(api_.Ask(92, SetsCustomerIds({10, 11, 12, 13, 14, 15})).error, 0);
    ASSERT_TRUE(full_.Start(harness_.port(), "127.0.0.1", false, "design"));
    ASSERT_TRUE(other_.Start(harness_.port(), "127.0.0.2", false, "design"));
    for (SetsMachine* machine : {&api_, &full_, &other_}) {
      const Reply all = machine->Ask(17, {0, UInt8(kSetsCustomers)});
      ASSERT_EQ(all.error, 0);
      ASSERT_EQ(all.data, (Bytes{0, 0, 0, 6}));
    }
  }

  void TearDown() override {
    if (!folder_.empty()) platform::test::RemoveTempFolder(folder_);
  }

  std::string folder_;
  ServerHarness harness_{"", apptest::HarnessDatabase::kSample};
  SetsMachine api_;    // 127.0.0.1, programming interface
  SetsMachine full_;   // 127.0.0.1, full client
  SetsMachine other_;  // 127.0.0.2, full client
};

// Sets made from the selection and from lists, combined, tested, changed
// and sent whole, on both kinds of connection; set errors come back as
// -30000 - c.
TEST_F(SetRequestsSampleTest, SetsOfStoredRecordsCombineAndTravelWhole) {
  for (SetsMachine* machine : {&full_, &api_}) {
    SCOPED_TRACE(machine == &full_ ? "full" : "API");
    SetsMachine& m = *machine;
    // 154's option is the position the set keeps.
    ASSERT_EQ(m.Ask(154, SetsNameAndLongs("all", {kSetsCustomers, 2})).error, 0);
    EXPECT_EQ(m.Ask(153, SetsName("all")).data, (Bytes{0, 0, 0, 6}));
    ASSERT_EQ(m.Ask(171, SetsRecordList("odd", kSetsCustomers, 2, 3, {5, 1, 3})).error, 0);
    ASSERT_EQ(m.Ask(155, SetsNameAndLongs("none", {kSetsInvoices})).error, 0);

    struct Combination {
      SInt16 operation;
      const char* a;
      const char* b;
      std::vector<SInt32> expected;
    };
    const Combination combinations[] = {
        {3, "all", "odd", {0, 2, 4}},
        {3, "odd", "all", {}},
        {1, "all", "odd", {1, 3, 5}},
        {2, "odd", "all", {0, 1, 2, 3, 4, 5}},
    };
    for (const Combination& c : combinations) {
      SCOPED_TRACE(std::string(c.a) + " op " + std::to_string(c.operation) + " " + c.b);
      ASSERT_EQ(m.Ask(161, SetsCombine(c.operation, c.a, c.b, "result")).error, 0);
      EXPECT_EQ(SetsFetched(m, "result"), c.expected);
      const Reply used = m.Ask(160, SetsName("result"));
      EXPECT_EQ(used.error, 0);
      Bytes expected{0, UInt8(kSetsCustomers)};
      SetsPut32(&expected, SInt32(c.expected.size()));
      EXPECT_EQ(used.data, expected);
    }

    // 158 answers the record as the server keeps it, byte for byte: the
    // first operand's position, the table, 6 bits, the name, then the bits
    // in whole 32-bit words.
    ASSERT_EQ(m.Ask(161, SetsCombine(3, "all", "odd", "even")).error, 0);
    Bytes even(100, 0);
    even[7] = 2;
    even[9] = UInt8(kSetsCustomers);
    even[13] = 6;
    even[14] = 4;
    std::memcpy(even.data() + 15, "even", 4);
    even[96] = 0x15;
    EXPECT_EQ(m.Ask(158, SetsName("even", 0)).data, even);

    // 152 and 156 on records of the table.
    ASSERT_EQ(m.Ask(156, SetsNameAndLongs("even", {kSetsCustomers, 3, 1})).error, 0);
    ASSERT_EQ(m.Ask(156, SetsNameAndLongs("even", {kSetsCustomers, 0, 0})).error, 0);
    EXPECT_EQ(SetsFetched(m, "even"), (std::vector<SInt32>{2, 3, 4}));
    struct Membership {
      SInt32 record;
      const char* name;
      UInt8 in;
      SInt16 error;
    };
    const Membership memberships[] = {
        {3, "even", 1, 0}, {0, "even", 0, 0},  {4, "odd", 0, 0},
        {6, "even", 0, 0}, {-7, "even", 0, 0}, {1, "gone", 0, kSetErrNoSet},
    };
    for (const Membership& row : memberships) {
      SCOPED_TRACE(std::to_string(row.record) + " in " + row.name);
      Bytes body;
      SetsPut32(&body, row.record);
      const Bytes n = SetsName(row.name);
      body.insert(body.end(), n.begin(), n.end());
      const Reply reply = m.Ask(152, body);
      EXPECT_EQ(reply.error, row.error);
      EXPECT_EQ(reply.data, (Bytes{0, row.in}));
    }

    // A positive engine code c comes back as -30000 - c.
    struct SetError {
      const char* what;
      SInt16 code;
      Bytes body;
      SInt16 error;
    };
    const SetError errors[] = {
        {"161 sets of two tables", 161, SetsCombine(1, "odd", "none", "r2"), kSetsDifferentTables},
        {"161 a missing operand", 161, SetsCombine(3, "odd", "gone", "r2"), kSetErrNoSet},
        {"162 a missing source", 162, Bytes{4, 'g', 'o', 'n', 'e', 2, 'r', '2'}, kSetErrNoSet},
        {"159 a missing set", 159, SetsName("gone"), kSetErrNoSet},
        {"160 a missing set", 160, SetsName("gone"), kSetErrNoSet},
        {"158 a missing set", 158, SetsName("gone"), kSetErrNoSet},
        {"156 a missing set", 156, SetsNameAndLongs("gone", {kSetsCustomers, 1, 1}), kSetErrNoSet},
    };
    for (const SetError& row : errors) {
      SCOPED_TRACE(row.what);
      EXPECT_EQ(m.Ask(row.code, row.body).error, row.error);
    }
    EXPECT_EQ(m.Ask(167, SetsName("r2")).data, (Bytes{0, 0})) << "a failed call made no set";

    // 162 copies; 159 clears; 157 stores a set sent whole, which replaces
    // the set of that name.
    ASSERT_EQ(m.Ask(162, Bytes{3, 'o', 'd', 'd', 4, 'c', 'o', 'p', 'y'}).error, 0);
    EXPECT_EQ(SetsFetched(m, "copy"), (std::vector<SInt32>{1, 3, 5}));
    q7client::SetRecord sent;
    sent.table = kSetsCustomers;
    sent.bits = 6;
    sent.name = "copy";
    sent.records = {0, 5};
    ASSERT_EQ(m.Ask(157, q7client::EncodeSetRecord(sent)).error, 0);
    EXPECT_EQ(SetsFetched(m, "copy"), (std::vector<SInt32>{0, 5}));
    EXPECT_EQ(m.Ask(153, SetsName("copy")).data, (Bytes{0, 0, 0, 2}));
    EXPECT_EQ(m.Ask(159, SetsName("copy")).error, 0);
    EXPECT_EQ(m.Ask(167, SetsName("copy")).data, (Bytes{0, 0}));
  }
}

// A set sent with a negative table becomes the transaction's copy: it holds
// the records made in the transaction, 158 fetches it with a length byte of
// 256 - length, and it goes when the transaction is cancelled.
TEST_F(SetRequestsSampleTest, TheTransactionCopyOfASet) {
  ASSERT_EQ(api_.Ask(171, SetsRecordList("odd", kSetsCustomers, 2, 3, {1, 3, 5})).error, 0);
  ASSERT_EQ(api_.Ask(11, {0, 0}).error, 0);
  ASSERT_EQ(api_.Ask(92, SetsCustomerIds({10, 11, 12, 13, 14, 15, 16})).error, 0)
      << "the seventh row makes the transaction's first record";
  q7client::SetRecord copy;
  copy.table = -kSetsCustomers;
  copy.bits = 1;
  copy.name = "odd";
  copy.records = {0};
  ASSERT_EQ(api_.Ask(157, q7client::EncodeSetRecord(copy)).error, 0);
  copy.bits = 2;
  EXPECT_EQ(api_.Ask(157, q7client::EncodeSetRecord(copy)).error, kMalformed)
      << "a bit past the transaction's records";

  Bytes inTransaction;
  SetsPut32(&inTransaction, 18000000);
  const Bytes odd = SetsName("odd");
  inTransaction.insert(inTransaction.end(), odd.begin(), odd.end());
  EXPECT_EQ(api_.Ask(152, inTransaction).data, (Bytes{0, 1}));
  EXPECT_EQ(api_.Ask(153, SetsName("odd")).data, (Bytes{0, 0, 0, 4}));
  // The set itself is unchanged; the copy comes back on its own.
  EXPECT_EQ(SetsFetched(api_, "odd"), (std::vector<SInt32>{1, 3, 5}));
  const Reply fetched = api_.Ask(158, Bytes{UInt8(256 - 3), 'o', 'd', 'd'});
  ASSERT_EQ(fetched.error, 0);
  q7client::SetRecord back;
  ASSERT_TRUE(q7client::ParseSetRecord(fetched.data, &back));
  EXPECT_EQ(back.table, kSetsCustomers);
  EXPECT_EQ(back.bits, 1);
  EXPECT_EQ(back.name, "odd");
  EXPECT_EQ(back.records, (std::vector<SInt32>{0}));

  ASSERT_EQ(api_.Ask(13).error, 0);
  EXPECT_EQ(api_.Ask(158, Bytes{UInt8(256 - 3), 'o', 'd', 'd'}).error, kSetErrNoSet);
  EXPECT_EQ(api_.Ask(153, SetsName("odd")).data, (Bytes{0, 0, 0, 3}));
}

// 151 sends the next query's records into an interprocess set or named
// selection of this machine: the other machine does not see them under the
// same name, and 164 and 165 list them without the suffix.
TEST_F(SetRequestsSampleTest, QueryDestinationsAreTheMachinesOwn) {
  const auto query = [&](SetsMachine& m, UInt8 comparison, SInt32 id) {
    q7client::CriterionLine line;
    line.field = 1;
    line.comparison = comparison;
    line.value = q7client::IntegerValue(q7client::kFieldLongint, id);
    return m.Ask(35, q7client::QueryBody(kSetsCustomers, {line}));
  };
  ASSERT_EQ(api_.Ask(151, SetsDestination(1, "<>found")).error, 0);
  ASSERT_EQ(query(api_, q7client::kCompareGreaterOrEqual, 13).error, 0);
  ASSERT_EQ(api_.Ask(151, SetsDestination(2, "<>picked")).error, 0);
  ASSERT_EQ(query(api_, q7client::kCompareLess, 12).error, 0);
  ASSERT_EQ(api_.Ask(151, SetsDestination(0, "")).error, 0);
  const Reply selection = query(api_, q7client::kCompareEqual, 14);
  q7client::QueryCounts counts;
  ASSERT_TRUE(q7client::ParseQueryCounts(selection.data, &counts));
  EXPECT_EQ(counts.selected, 1) << "kind 0 puts the found records back in the selection";

  EXPECT_EQ(SetsFetched(api_, "<>found"), (std::vector<SInt32>{3, 4, 5}));
  EXPECT_EQ(SetsInt32s(api_.Ask(183, SetsSelectionBody(kSetsCustomers, "<>picked")).data),
            (std::vector<SInt32>{0, 1}));
  // The machine's other connections of another kind, and other machines,
  // see neither.
  for (SetsMachine* m : {&full_, &other_}) {
    SCOPED_TRACE(m == &full_ ? "full client of the same machine" : "another machine");
    EXPECT_EQ(m->Ask(167, SetsName("<>found")).data, (Bytes{0, 0}));
    EXPECT_EQ(m->Ask(183, SetsSelectionBody(kSetsCustomers, "<>picked")).error, kNoNamedSelection);
    EXPECT_TRUE(SetsListed(m->Ask(164).data).empty());
    EXPECT_TRUE(SetsListed(m->Ask(165).data).empty());
  }

  // The lists give the names without the suffix, which find them again.
  // (The column write of the set-up left the process its "LockedSet".)
  std::vector<SetsEntry> sets = SetsListed(api_.Ask(164).data);
  std::erase_if(sets, [](const SetsEntry& e) { return e.name == "LockedSet"; });
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].name.substr(sets[0].name.size() - 5), "found");
  EXPECT_EQ(sets[0].name.find("2130706433"), std::string::npos) << sets[0].name;
  EXPECT_EQ(sets[0].table, kSetsCustomers);
  EXPECT_EQ(sets[0].count, 3);
  EXPECT_EQ(api_.Ask(153, SetsName(sets[0].name)).data, (Bytes{0, 0, 0, 3}));
  const auto selections = SetsListed(api_.Ask(165).data);
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0].name.substr(selections[0].name.size() - 6), "picked");
  EXPECT_EQ(selections[0].table, kSetsCustomers);
  EXPECT_EQ(selections[0].count, 2);
  const Reply used = api_.Ask(84, SetsSelectionBody(0, selections[0].name));
  EXPECT_EQ(used.error, 0);
  EXPECT_EQ(used.data.size(), 6u);
  EXPECT_EQ(used.data[1], UInt8(kSetsCustomers));

  // A query that finds nothing still makes its set or named selection,
  // empty.
  ASSERT_EQ(api_.Ask(151, SetsDestination(1, "no set")).error, 0);
  ASSERT_EQ(query(api_, q7client::kCompareEqual, 99).error, 0);
  ASSERT_EQ(api_.Ask(151, SetsDestination(2, "no selection")).error, 0);
  ASSERT_EQ(query(api_, q7client::kCompareEqual, 99).error, 0);
  EXPECT_EQ(api_.Ask(167, SetsName("no set")).data, (Bytes{0, UInt8(kSetsCustomers)}));
  EXPECT_EQ(api_.Ask(153, SetsName("no set")).data, (Bytes{0, 0, 0, 0}));
  const Reply none = api_.Ask(183, SetsSelectionBody(kSetsCustomers, "no selection"));
  EXPECT_EQ(none.error, 0);
  EXPECT_TRUE(none.data.empty());
}

// Named selections of stored records: copied and cut with their position,
// used, listed with their counts, and cleared.
TEST_F(SetRequestsSampleTest, NamedSelectionsOfStoredRecords) {
  ASSERT_EQ(full_.Ask(83, SetsSelectionBody(kSetsCustomers, "keep", 3)).error, 0);
  EXPECT_EQ(SetsInt32s(full_.Ask(183, SetsSelectionBody(kSetsCustomers, "keep")).data),
            (std::vector<SInt32>{0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(full_.Ask(86, SetsSelectionBody(kSetsCustomers, "cut", 1)).error, 0);
  // The cut left the selection empty: what is copied now holds nothing.
  ASSERT_EQ(full_.Ask(83, SetsSelectionBody(kSetsCustomers, "after")).error, 0);
  EXPECT_TRUE(full_.Ask(183, SetsSelectionBody(kSetsCustomers, "after")).data.empty());

  const Reply listed = full_.Ask(165);
  ASSERT_EQ(listed.error, 0);
  std::vector<SetsEntry> entries = SetsListed(listed.data);
  std::sort(entries.begin(), entries.end(),
            [](const SetsEntry& a, const SetsEntry& b) { return a.name < b.name; });
  EXPECT_EQ(entries, (std::vector<SetsEntry>{{"after", kSetsCustomers, 0},
                                             {"cut", kSetsCustomers, 6},
                                             {"keep", kSetsCustomers, 6}}));

  const Reply used = full_.Ask(84, SetsSelectionBody(0, "keep"));
  EXPECT_EQ(used.error, 0);
  EXPECT_EQ(used.data, (Bytes{0, UInt8(kSetsCustomers), 0, 0, 0, 3}));
  EXPECT_EQ(full_.Ask(85, SetsSelectionBody(0, "keep")).error, 0);
  EXPECT_EQ(full_.Ask(84, SetsSelectionBody(0, "keep")).error, kNoNamedSelection);
  EXPECT_EQ(full_.Ask(183, SetsSelectionBody(kSetsCustomers, "keep")).error, kNoNamedSelection);
}

}  // namespace
