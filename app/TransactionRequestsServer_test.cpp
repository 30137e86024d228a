// The running q7server and two test clients over 127.0.0.1: an exclusive
// transaction holds the other client's requests until it is validated or
// cancelled, holds off a quit meanwhile, and ends with its connection; record
// locks seen from another process; and bodies and table numbers no client
// should send, each answered in step on a connection that stays usable.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "app/ServerRequestsForTests.h"
#include "client/ClientSession.h"
#include "platform/Endian.h"

namespace {

using apptest::ServerHarness;
using q7client::Bytes;
using q7client::ClientSession;
using q7client::Reply;

constexpr SInt16 kStartTxn = 11;
constexpr SInt16 kValidateTxn = 12;
constexpr SInt16 kCancelTxn = 13;
constexpr SInt16 kDeleteIndex = 47;
constexpr SInt16 kBuildIndex = 48;
constexpr SInt16 kUnlockCurrent = 53;
constexpr SInt16 kFindKey = 79;
constexpr SInt16 kCancelBuild = 115;
constexpr SInt16 kLockOwner = 125;
constexpr SInt16 kLock = 135;
constexpr SInt16 kToSecondKind = 136;
constexpr SInt16 kToFirstKind = 137;
constexpr SInt16 kFindProcess = 147;
constexpr SInt16 kTableCount = 51;
// The harness's fixture holds one table.
constexpr SInt16 kFixtureTables = 1;

Bytes TxnInt16(SInt16 value) {
  Bytes body(2);
  platform::WriteBE16(body.data(), UInt16(value));
  return body;
}
Bytes TxnRecordAndTable(SInt32 record, SInt16 table) {
  Bytes body(6);
  platform::WriteBE32(body.data(), UInt32(record));
  platform::WriteBE16(body.data() + 4, UInt16(table));
  return body;
}
// 79's 90-byte key record: a longint key, the index and the table.
Bytes TxnKeyRecord(SInt32 key, SInt16 index, SInt16 table) {
  Bytes body(90, 0);
  body[0] = 9;
  platform::WriteBE32(body.data() + 2, UInt32(key));
  platform::WriteBE16(body.data() + 86, UInt16(index));
  platform::WriteBE16(body.data() + 88, UInt16(table));
  return body;
}

class TransactionRequestsServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness_.Start()); }

  // A logged-in full client whose process carries that name.
  std::unique_ptr<ClientSession> Client(const std::string& processName) {
    q7client::SessionOptions options;
    options.processName = processName;
    return harness_.ConnectAs("Designer", options);
  }
  static SInt16 ProcessNumber(ClientSession* session, const std::string& name) {
    Bytes body(name.size() + 1);
    body[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), body.begin() + 1);
    const Reply reply = apptest::Ask(session, kFindProcess, body);
    return reply.data.size() == 2 ? SInt16(platform::ReadBE16(reply.data.data())) : SInt16(-1);
  }
  static SInt16 OwnerOf(ClientSession* session, SInt32 record) {
    const Reply reply = apptest::Ask(session, kLockOwner, TxnRecordAndTable(record, 1));
    EXPECT_EQ(reply.error, 0);
    return reply.data.size() == 2 ? SInt16(platform::ReadBE16(reply.data.data())) : SInt16(-99);
  }
  // Polls the other client's answer once: true when it has come.
  static bool Answered(ClientSession* session, Reply* reply) {
    return session->PollReply(reply) == ClientSession::PollResult::kDone;
  }

  ServerHarness harness_;
};

TEST_F(TransactionRequestsServerTest, AnExclusiveTransactionHoldsTheOthersAndAQuitUntilItEnds) {
  auto holder = Client("Holder");
  auto other = Client("Other");
  ASSERT_EQ(apptest::Ask(holder.get(), kStartTxn, TxnInt16(1)).error, 0);
  // Started again while open: nothing changes, 0.
  ASSERT_EQ(apptest::Ask(holder.get(), kStartTxn, TxnInt16(1)).error, 0);

  ASSERT_TRUE(other->BeginRequest(kTableCount, {}));
  // The holder's own requests pass; the other's, sent first, still waits.
  EXPECT_EQ(OwnerOf(holder.get(), 5), -1);
  Reply waiting;
  EXPECT_FALSE(Answered(other.get(), &waiting));

  harness_.server().Signal(SIGINT);
  ASSERT_TRUE(
      harness_.server().WaitFor("quit refused: The server cannot quit while a process holds it in "
                                "an exclusive transaction."));
  EXPECT_TRUE(harness_.server().Running());
  EXPECT_FALSE(Answered(other.get(), &waiting));

  // Validated with no list: the engine's result, then each table's current
  // record (none), in the data; 0 in the header.
  const Reply validated = apptest::Ask(holder.get(), kValidateTxn);
  ASSERT_EQ(validated.error, 0);
  ASSERT_EQ(validated.data.size(), size_t(4 + 4 * kFixtureTables));
  EXPECT_EQ(SInt32(platform::ReadBE32(validated.data.data())), 0);
  EXPECT_EQ(SInt32(platform::ReadBE32(validated.data.data() + 4)), -1);

  ASSERT_TRUE(other->ReadReply(kTableCount, &waiting));
  EXPECT_EQ(waiting.error, 0);
  // The quit is tried again now that nothing holds the server.
  ASSERT_TRUE(harness_.server().WaitFor("shutting down"));
  holder.reset();
  other.reset();
  EXPECT_EQ(harness_.server().Exit(20000), 0);
}

TEST_F(TransactionRequestsServerTest, CancellingOrLosingTheHolderLetsTheOthersGoOn) {
  auto other = Client("Other");
  {
    auto holder = Client("Holder");
    ASSERT_EQ(apptest::Ask(holder.get(), kStartTxn, TxnInt16(1)).error, 0);
    ASSERT_TRUE(other->BeginRequest(kTableCount, {}));
    EXPECT_EQ(OwnerOf(holder.get(), 5), -1);
    Reply waiting;
    EXPECT_FALSE(Answered(other.get(), &waiting));
    ASSERT_EQ(apptest::Ask(holder.get(), kCancelTxn).error, 0);
    ASSERT_TRUE(other->ReadReply(kTableCount, &waiting));
    EXPECT_EQ(waiting.error, 0);

    // Held again, then the connection goes without a word: its process
    // ends and its transaction with it.
    ASSERT_EQ(apptest::Ask(holder.get(), kStartTxn, TxnInt16(1)).error, 0);
    ASSERT_TRUE(other->BeginRequest(kTableCount, {}));
    EXPECT_EQ(OwnerOf(holder.get(), 5), -1);
    EXPECT_FALSE(Answered(other.get(), &waiting));
  }
  Reply released;
  ASSERT_TRUE(other->ReadReply(kTableCount, &released));
  EXPECT_EQ(released.error, 0);
  // The server is free: the other client can hold it in turn.
  EXPECT_EQ(apptest::Ask(other.get(), kStartTxn, TxnInt16(1)).error, 0);
  EXPECT_EQ(apptest::Ask(other.get(), kCancelTxn).error, 0);
}

TEST_F(TransactionRequestsServerTest, LocksOfAnotherProcessStayAndAreReported) {
  auto first = Client("First");
  auto second = Client("Second");
  const SInt16 firstNumber = ProcessNumber(first.get(), "First");
  ASSERT_GT(firstNumber, 3);

  // A number no record ever had, unlocked: -1.
  EXPECT_EQ(OwnerOf(second.get(), 7), -1);
  ASSERT_EQ(apptest::Ask(first.get(), kLock, TxnRecordAndTable(7, 1)).error, 0);
  EXPECT_EQ(OwnerOf(second.get(), 7), firstNumber);
  // Another process's lock stays whichever kind is asked for.
  EXPECT_EQ(apptest::Ask(second.get(), kToSecondKind, TxnRecordAndTable(7, 1)).error, 0);
  EXPECT_EQ(OwnerOf(second.get(), 7), firstNumber);
  EXPECT_EQ(apptest::Ask(second.get(), kToFirstKind, TxnRecordAndTable(7, 1)).error, 0);
  EXPECT_EQ(OwnerOf(second.get(), 7), firstNumber);
  // The owner's own switches keep the record its, in either kind.
  EXPECT_EQ(apptest::Ask(first.get(), kToSecondKind, TxnRecordAndTable(7, 1)).error, 0);
  EXPECT_EQ(OwnerOf(second.get(), 7), firstNumber);
  EXPECT_EQ(apptest::Ask(first.get(), kToFirstKind, TxnRecordAndTable(7, 1)).error, 0);
  EXPECT_EQ(OwnerOf(second.get(), 7), firstNumber);
  // The owner's end releases it.
  first.reset();
  for (int i = 0; i < 200 && OwnerOf(second.get(), 7) != -1; ++i) {
  }
  EXPECT_EQ(OwnerOf(second.get(), 7), -1);
}

TEST_F(TransactionRequestsServerTest, HostileBodiesAndNumbersAreAnsweredInStep) {
  auto client = Client("Hostile");
  const SInt16 countPlusOne = kFixtureTables + 1;
  struct Case {
    const char* what;
    SInt16 code;
    Bytes body;
    SInt16 error;
    Bytes data;
  };
  const Bytes noOwner = TxnInt16(-1);
  Bytes notFound(4, 0xFF);
  Bytes notFoundLong(86, 0);
  std::fill(notFoundLong.begin(), notFoundLong.begin() + 4, 0xFF);
  const std::vector<Case> cases = {
      {"11 short", kStartTxn, Bytes(1), -1, {}},
      {"12 shorter than a table's number", kValidateTxn, Bytes(3), -1, {}},
      {"12 a tag and no number", kValidateTxn, Bytes(4), -1, {}},
      {"47 short", kDeleteIndex, Bytes(1), -1, {}},
      {"48 short", kBuildIndex, Bytes(7), -1, {}},
      {"53 short", kUnlockCurrent, Bytes(1), -1, {}},
      {"79 short", kFindKey, Bytes(89), -1, {}},
      {"115 short", kCancelBuild, Bytes(39), -1, {}},
      {"125 short", kLockOwner, Bytes(5), -1, {}},
      {"135 short", kLock, Bytes(5), -1, {}},
      {"136 short", kToSecondKind, Bytes(5), -1, {}},
      {"137 short", kToFirstKind, Bytes(5), -1, {}},
      {"53 table 0", kUnlockCurrent, TxnInt16(0), -9972, {}},
      {"53 table -1", kUnlockCurrent, TxnInt16(-1), -9972, {}},
      {"53 table count + 1", kUnlockCurrent, TxnInt16(countPlusOne), -9972, {}},
      {"53 table 32767", kUnlockCurrent, TxnInt16(32767), -9972, {}},
      {"53 a table without a selection", kUnlockCurrent, TxnInt16(1), 0, {}},
      {"125 table 0", kLockOwner, TxnRecordAndTable(1, 0), 0, noOwner},
      {"125 table -1", kLockOwner, TxnRecordAndTable(1, -1), 0, noOwner},
      {"125 table count + 1", kLockOwner, TxnRecordAndTable(1, countPlusOne), 0, noOwner},
      {"125 table 32767", kLockOwner, TxnRecordAndTable(1, 32767), 0, noOwner},
      {"125 a negative record", kLockOwner, TxnRecordAndTable(-5, 1), 0, noOwner},
      {"135 table 32767", kLock, TxnRecordAndTable(1, 32767), 0, {}},
      {"136 table -1", kToSecondKind, TxnRecordAndTable(1, -1), 0, {}},
      {"137 table 0", kToFirstKind, TxnRecordAndTable(1, 0), 0, {}},
      {"79 table 0", kFindKey, TxnKeyRecord(1, 1, 0), 0, notFound},
      {"79 table count + 1", kFindKey, TxnKeyRecord(1, 1, countPlusOne), 0, notFound},
      {"79 table 32767", kFindKey, TxnKeyRecord(1, 1, 32767), 0, notFound},
      {"79 table -32767, the long form", kFindKey, TxnKeyRecord(1, 1, -32767), 0, notFoundLong},
      {"79 an index that does not exist", kFindKey, TxnKeyRecord(1, 999, 1), 0, notFound},
      {"79 a key of no index type", kFindKey, Bytes(90, 0x7F), 0, notFound},
      {"48 field 0", kBuildIndex, Bytes{0, 10, 0, 0, 0, 0, 0, 0}, 0, {}},
      {"48 field count + 1", kBuildIndex, Bytes{0, 10, 0, 3, 0, 0, 0, 0}, 0, {}},
      {"48 definitions that do not exist", kBuildIndex, Bytes{0x7F, 0, 0, 1, 0, 0, 0, 0}, 0, {}},
      {"47 an index that does not exist", kDeleteIndex, TxnInt16(32767), 0, {}},
      {"115 a path nobody builds", kCancelBuild, Bytes(40, 0xFF), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = apptest::Ask(client.get(), c.code, c.body);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.data, c.data);
  }
  // In step after all of them.
  const Reply count = apptest::Ask(client.get(), kTableCount);
  EXPECT_EQ(count.error, 0);
}

}  // namespace
