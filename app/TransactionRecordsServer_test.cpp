// The transaction, lock and index requests against stored records of the
// bundled sample, over full and API connections of the running q7server:
// the validation's current-record list with its read-only tag, who holds a
// record, locks of the second kind, index keys found with their text, and
// index jobs a client waits for. Every expected reply is written out byte
// by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "client/DataRequests.h"
#include "platform/Endian.h"

namespace {

using apptest::kSampleCustomers;
using apptest::kSampleProducts;
using apptest::ServerHarness;
using q7client::Bytes;
using q7client::ClientSession;
using q7client::Reply;

Bytes TxnRecI16(SInt16 v) { return {UInt8(UInt16(v) >> 8), UInt8(v)}; }
Bytes TxnRecI32(SInt32 v) {
  return {UInt8(UInt32(v) >> 24), UInt8(UInt32(v) >> 16), UInt8(UInt32(v) >> 8), UInt8(v)};
}
Bytes TxnRecCat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes TxnRecRecordAndTable(SInt32 record, SInt16 table) {
  return TxnRecCat({TxnRecI32(record), TxnRecI16(table)});
}
// 79's 90-byte key record: type byte, a second byte, the key from 2, index
// at 86, table at 88.
Bytes TxnRecKeyRecord(UInt8 type, const Bytes& key, SInt16 index, SInt16 table) {
  Bytes body(90, 0);
  body[0] = type;
  std::copy(key.begin(), key.end(), body.begin() + 2);
  platform::WriteBE16(body.data() + 86, UInt16(index));
  platform::WriteBE16(body.data() + 88, UInt16(table));
  return body;
}
Bytes TxnRecAlphaKey(const std::string& text) {
  Bytes key{UInt8(text.size())};
  key.insert(key.end(), text.begin(), text.end());
  return key;
}

// 12's tag: the values above 32,000,000 name records held read-only.
constexpr UInt32 kTxnRecReadOnlyTag = 0x44556677;
// The sample's indexes: [Customers]ID is the first, [Products]Code the
// fourth; [Products]'s field definitions are 'FIQ7' 7921.
constexpr SInt16 kTxnRecCustomerIdIndex = 1;
constexpr SInt16 kTxnRecProductCodeIndex = 4;
constexpr SInt16 kTxnRecProductDefinitions = 7921;

class TransactionRecordsTest : public apptest::SampleSessionTest {};

// 12's list: with the tag, a value above 32,000,000 names a record the
// client holds read-only, less 32,000,000; without it the values are taken
// as they come. The reply's data is the engine's result, then each table's
// current record after the validation (which gives the transaction's
// records their final numbers); its header says 0.
TEST_P(TransactionRecordsTest, ValidationTakesTheClientsCurrentRecords) {
  StoreCustomers(8);
  struct ListRow {
    const char* what;
    UInt32 tag;
    std::vector<SInt32> sent;
    std::vector<SInt32> answered;
  };
  const ListRow rows[] = {
      {"tagged: 32,000,005 is record 5, read-only",
       kTxnRecReadOnlyTag,
       {32000005, 7, -1},
       {5, 7, -1}},
      {"tagged: 32,000,000 itself is not marked",
       kTxnRecReadOnlyTag,
       {32000000 + 1, 32000000, 0},
       {1, 32000000, 0}},
      {"untagged: as sent", 0, {32000005, 3, -1}, {32000005, 3, -1}},
      {"tagged: a transaction record follows its final number",
       kTxnRecReadOnlyTag,
       {32000000 + 18000000, -1, -1},
       {8, -1, -1}},
  };
  for (const ListRow& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(Ask(11, TxnRecI16(0)).code(), 0);
    if (row.answered[0] == 8) {
      ASSERT_EQ(apptest::StoreSampleCustomer(*session_, 1, "New"), 18000000);
    }
    Bytes body = TxnRecI32(SInt32(row.tag));
    for (SInt32 n : row.sent) body = TxnRecCat({body, TxnRecI32(n)});
    const Reply reply = Ask(12, body);
    EXPECT_EQ(reply.error, 0);
    Bytes expected = TxnRecI32(0);
    for (SInt32 n : row.answered) expected = TxnRecCat({expected, TxnRecI32(n)});
    EXPECT_EQ(reply.data, expected);
  }
}

// 125: the holder's process number, 0 for a free record, -1 for a number
// that holds no record (never used, or deleted).
TEST_P(TransactionRecordsTest, WhoHoldsARecord) {
  auto holder = harness_.ConnectAsDesigner(false);
  StoreCustomers(4, holder.get());
  ASSERT_EQ(Ask(8, TxnRecRecordAndTable(2, -kSampleCustomers), holder.get()).code(), 0);
  ASSERT_EQ(Ask(135, TxnRecRecordAndTable(1, kSampleCustomers), holder.get()).code(), 0);
  Reply reply = Ask(125, TxnRecRecordAndTable(1, kSampleCustomers), holder.get());
  ASSERT_EQ(reply.data.size(), 2u);
  const SInt16 holderNumber = SInt16(platform::ReadBE16(reply.data.data()));
  ASSERT_GT(holderNumber, 0);

  struct OwnerRow {
    const char* what;
    SInt32 record;
    SInt16 owner;
  };
  const OwnerRow rows[] = {
      {"free", 0, 0},        {"held by the other client", 1, holderNumber},
      {"deleted", 2, -1},    {"free, the last one", 3, 0},
      {"never used", 4, -1}, {"far beyond the table", 1000000, -1},
      {"negative", -1, -1},
  };
  for (const OwnerRow& row : rows) {
    SCOPED_TRACE(row.what);
    reply = Ask(125, TxnRecRecordAndTable(row.record, kSampleCustomers));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, TxnRecI16(row.owner));
  }
  EXPECT_TRUE(holder->Close());
}

// A record changed inside a transaction stays locked until the transaction
// ends, whatever the client releases meanwhile; validating or cancelling
// lets it go. 53 releases the record at the current position.
TEST_P(TransactionRecordsTest, ATransactionKeepsTheLocksOfWhatItChanged) {
  auto other = harness_.ConnectAsDesigner(false);
  StoreCustomers(3);
  auto ownerSeen = [&](SInt32 record) {
    const Reply reply = Ask(125, TxnRecRecordAndTable(record, kSampleCustomers), other.get());
    return reply.data.size() == 2 ? SInt16(platform::ReadBE16(reply.data.data())) : SInt16(-99);
  };
  Reply reply = Ask(3, TxnRecRecordAndTable(1, kSampleCustomers));
  ASSERT_EQ(reply.code(), 0);
  const SInt16 me = ownerSeen(1);
  ASSERT_GT(me, 0);
  EXPECT_EQ(Ask(53, TxnRecI16(kSampleCustomers)).code(), 0);
  EXPECT_EQ(ownerSeen(1), 0) << "53 released the current record";

  for (const SInt16 end : {12, 13}) {
    SCOPED_TRACE(end);
    ASSERT_EQ(Ask(11, TxnRecI16(0)).code(), 0);
    ASSERT_EQ(Ask(3, TxnRecRecordAndTable(1, kSampleCustomers)).code(), 0);
    Bytes save = TxnRecI16(kSampleCustomers);
    save = TxnRecCat({save, TxnRecI16(2)});
    q7client::AppendFieldValueItem(&save, q7client::AlphaValue("Changed"));
    ASSERT_EQ(Ask(54, save).code(), 0);
    EXPECT_EQ(Ask(10, TxnRecRecordAndTable(1, kSampleCustomers)).code(), 0);
    EXPECT_EQ(Ask(53, TxnRecI16(kSampleCustomers)).code(), 0);
    EXPECT_EQ(ownerSeen(1), me) << "changed in the transaction";
    reply = Ask(end, {});
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(ownerSeen(1), 0);
  }
  EXPECT_TRUE(other->Close());
}

// 136 turns the caller's lock into one of the second kind (taken on the
// number's complement), 137 back; another process's lock is left as it is.
// A second-kind lock still keeps others out, and a plain release does not
// end it.
TEST_P(TransactionRecordsTest, LocksOfTheSecondKind) {
  auto owner = harness_.ConnectAsDesigner(false);
  StoreCustomers(3, owner.get());
  auto ownerOf = [&](SInt32 record) {
    const Reply reply = Ask(125, TxnRecRecordAndTable(record, kSampleCustomers));
    return reply.data.size() == 2 ? SInt16(platform::ReadBE16(reply.data.data())) : SInt16(-99);
  };
  // The locked flag of a load by this session (2 then 10 gives the lock
  // back when it was had).
  auto lockedForMe = [&](SInt32 record) {
    const Reply reply = Ask(2, TxnRecRecordAndTable(record, kSampleCustomers));
    EXPECT_EQ(reply.code(), 0);
    const bool locked = reply.data.size() >= 2 && platform::ReadBE16(reply.data.data()) == 1;
    if (!locked) {
      EXPECT_EQ(Ask(10, TxnRecRecordAndTable(record, kSampleCustomers)).code(), 0);
    }
    return locked;
  };
  ASSERT_EQ(Ask(135, TxnRecRecordAndTable(1, kSampleCustomers), owner.get()).code(), 0);
  const SInt16 ownerNumber = ownerOf(1);
  ASSERT_GT(ownerNumber, 0);

  struct Step {
    const char* what;
    bool byOwner;
    SInt16 code;
    SInt16 owner;  // 125 afterwards
    bool locked;   // a load by the other finds it locked
  };
  const Step steps[] = {
      {"the other's 136 leaves the owner's lock", false, 136, ownerNumber, true},
      {"the other's 137 leaves it too", false, 137, ownerNumber, true},
      {"the owner's 136: second kind", true, 136, ownerNumber, true},
      {"a plain release leaves the second kind", true, 10, ownerNumber, true},
      {"the owner's 137: ordinary again", true, 137, ownerNumber, true},
      {"now a plain release ends it", true, 10, 0, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const Reply reply = Ask(step.code, TxnRecRecordAndTable(1, kSampleCustomers),
                            step.byOwner ? owner.get() : nullptr);
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.length, 0);
    EXPECT_EQ(ownerOf(1), step.owner);
    EXPECT_EQ(lockedForMe(1), step.locked);
  }
  EXPECT_TRUE(owner->Close());
}

// 79 finds the first record holding a key; the long form (negative table)
// adds the key text as the index holds it. Inside a transaction its new
// records are found under their transaction numbers.
TEST_P(TransactionRecordsTest, KeysFoundInAnIndex) {
  StoreCustomers(3);
  ASSERT_EQ(apptest::StoreSampleProduct(*session_, "ABC", "Pen", 4), 0);
  ASSERT_EQ(apptest::StoreSampleProduct(*session_, "abd", "Ink", 5), 1);
  struct KeyRow {
    const char* what;
    UInt8 type;
    Bytes key;
    SInt16 index;
    SInt16 table;
    Bytes answer;
  };
  const Bytes notFound = TxnRecI32(-1);
  const KeyRow rows[] = {
      {"longint", 9, TxnRecI32(102), kTxnRecCustomerIdIndex, kSampleCustomers, TxnRecI32(2)},
      {"longint not held", 9, TxnRecI32(99), kTxnRecCustomerIdIndex, kSampleCustomers, notFound},
      {"alpha", 0, TxnRecAlphaKey("abd"), kTxnRecProductCodeIndex, kSampleProducts, TxnRecI32(1)},
      {"alpha in other cases", 0, TxnRecAlphaKey("aBc"), kTxnRecProductCodeIndex, kSampleProducts,
       TxnRecI32(0)},
      {"another table's index", 0, TxnRecAlphaKey("abd"), kTxnRecCustomerIdIndex, kSampleProducts,
       notFound},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.what);
    const Reply reply = Ask(79, TxnRecKeyRecord(row.type, row.key, row.index, row.table));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, row.answer);
  }

  // The long form: 86 bytes, the number then the key text as a
  // length-prefixed string (what follows it means nothing).
  struct LongRow {
    const char* what;
    std::string key;
    SInt32 record;
    std::string text;
  };
  const LongRow longRows[] = {
      {"the index's text", "aBc", 0, "ABC"},
      {"not found: the client's text", "zz", -1, "zz"},
  };
  for (const LongRow& row : longRows) {
    SCOPED_TRACE(row.what);
    const Reply reply = Ask(79, TxnRecKeyRecord(0, TxnRecAlphaKey(row.key), kTxnRecProductCodeIndex,
                                                SInt16(-kSampleProducts)));
    EXPECT_EQ(reply.error, 0);
    ASSERT_EQ(reply.data.size(), 86u);
    const Bytes head = TxnRecCat({TxnRecI32(row.record), TxnRecAlphaKey(row.text)});
    EXPECT_EQ(Bytes(reply.data.begin(), reply.data.begin() + SInt64(head.size())), head);
  }

  ASSERT_EQ(Ask(11, TxnRecI16(0)).code(), 0);
  ASSERT_EQ(apptest::StoreSampleProduct(*session_, "Q9", "Pad", 1), 18000000);
  Reply reply =
      Ask(79, TxnRecKeyRecord(0, TxnRecAlphaKey("Q9"), kTxnRecProductCodeIndex, kSampleProducts));
  EXPECT_EQ(reply.data, TxnRecI32(18000000));
  ASSERT_EQ(Ask(13, {}).code(), 0);
  reply =
      Ask(79, TxnRecKeyRecord(0, TxnRecAlphaKey("Q9"), kTxnRecProductCodeIndex, kSampleProducts));
  EXPECT_EQ(reply.data, notFound);
}

// 48 and 47 with -(n + 10) answer once the index queue is empty: the index
// built is there to search at once, the index deleted gone. The unique
// option u reaches the build as unique when non-zero: equal keys then leave
// the index unbuilt. A client that holds a locked record of the table is
// answered without waiting, yet its build is queued.
TEST_P(TransactionRecordsTest, IndexJobsAClientWaitsFor) {
  ASSERT_EQ(apptest::StoreSampleProduct(*session_, "A1", "Same", 5), 0);
  ASSERT_EQ(apptest::StoreSampleProduct(*session_, "A2", "Same", 5), 1);
  ASSERT_EQ(apptest::StoreSampleProduct(*session_, "A3", "Other", 7), 2);
  auto build = [&](SInt16 field, SInt16 unique) {
    return Ask(48, TxnRecCat({TxnRecI16(kTxnRecProductDefinitions), TxnRecI16(SInt16(-field - 10)),
                              TxnRecI16(0), TxnRecI16(unique)}));
  };
  auto findStock = [&](SInt16 index, SInt16 stock) {
    const Reply reply = Ask(79, TxnRecKeyRecord(8, TxnRecI16(stock), index, kSampleProducts));
    return reply.data.size() == 4 ? SInt32(platform::ReadBE32(reply.data.data())) : -99;
  };
  // [Products]Stock: the sample's fifth index. The search goes out right
  // behind the build, so that it is read as soon as the build is answered.
  constexpr SInt16 kStockIndex = 5;
  EXPECT_EQ(findStock(kStockIndex, 7), -1);
  auto pipelined = [&](SInt16 code, const Bytes& body, SInt16 stock) {
    const Bytes search = TxnRecKeyRecord(8, TxnRecI16(stock), kStockIndex, kSampleProducts);
    EXPECT_TRUE(session_->BeginRequest(code, body));
    EXPECT_TRUE(session_->BeginRequest(79, search));
    Reply job, found;
    EXPECT_TRUE(session_->ReadReply(code, &job));
    EXPECT_EQ(job.error, 0);
    EXPECT_EQ(job.length, 0);
    EXPECT_TRUE(session_->ReadReply(79, &found));
    return found.data.size() == 4 ? SInt32(platform::ReadBE32(found.data.data())) : -99;
  };
  EXPECT_EQ(pipelined(48,
                      TxnRecCat({TxnRecI16(kTxnRecProductDefinitions), TxnRecI16(-4 - 10),
                                 TxnRecI16(0), TxnRecI16(0)}),
                      7),
            2)
      << "built before the answer";
  EXPECT_EQ(findStock(kStockIndex, 5), 0);

  // -15 deletes index 5.
  EXPECT_EQ(pipelined(47, TxnRecI16(-15), 7), -1) << "deleted before the answer";

  // The unique option: 0 builds the labels' index with its equal keys (it
  // takes number 5 again); non-zero refuses equal stocks, and the log says
  // why, after nothing about the labels.
  Reply reply = build(2, 0);
  EXPECT_EQ(reply.error, 0);
  reply = Ask(79, TxnRecKeyRecord(0, TxnRecAlphaKey("same"), kStockIndex, kSampleProducts));
  EXPECT_EQ(reply.data, TxnRecI32(0));
  reply = build(4, 1);
  EXPECT_EQ(reply.error, 0);
  EXPECT_TRUE(harness_.server().WaitFor(
      "the unique index of table 3 field 4 was not built: its records hold equal keys"));
  EXPECT_EQ(harness_.server().output().find("field 2 was not built"), std::string::npos);
  EXPECT_EQ(findStock(kStockIndex + 1, 7), -1) << "refused: nothing uses it";

  // Holding a product locked, the client is answered without waiting, and
  // the build of Stock still comes.
  reply = Ask(3, TxnRecRecordAndTable(0, kSampleProducts));
  ASSERT_EQ(reply.code(), 0);
  ASSERT_EQ(platform::ReadBE16(reply.data.data()), 0) << "locked by this client";
  reply = build(4, 0);
  EXPECT_EQ(reply.error, 0);
  // The refused index is built again from scratch, under its number.
  SInt32 found = -1;
  for (int i = 0; i < 2000 && found != 2; ++i) found = findStock(kStockIndex + 1, 7);
  EXPECT_EQ(found, 2);
}

INSTANTIATE_TEST_SUITE_P(FullAndApi, TransactionRecordsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Api" : "Full");
                         });

}  // namespace
