// The record requests served by client processes over the loopback
// component against a real data file: Customers (one) and Invoices (many,
// whose Customer field follows Customers' ID automatically). The replies are
// compared byte for byte with layouts written out here: 89's head, image and
// related-record entries, 64's offsets and items, 141's formatted items, and
// 4's answer when a save trigger may have changed the record. Record writes
// held by a backup refuse every save and deletion outside a transaction.
#include "server/clients/RecordRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/locks/ResetForTests.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordLayer.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RelationModes.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/data/records/TableState.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/relations/Relations.h"
#include "engine/index/selection/Selection.h"
#include "engine/index/selection/SelectionPageFile.h"
#include "engine/structure/FieldDescriptor.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "framework/system/ByteOperations.h"
#include "framework/system/DateTimeText.h"
#include "framework/system/NumberText.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/ProcessGlobals.h"
#include "platform/TestTempFolder.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/InfoRequests.h"
#include "shell/ProcessControl.h"
#include "shell/ShellServices.h"

namespace server {
namespace {

using test::ClientReply;
using test::PutWireInt16;
using test::PutWireInt32;
using Bytes = std::vector<UInt8>;

enum : SInt16 { kCustomers = 1, kInvoices = 2 };
// Customers' fields.
enum : SInt16 {
  kCustId = 1,
  kCustName,
  kCustSince,
  kCustCredit,
  kCustActive,
  kCustNotes,
  kCustAt,
  kCustCount
};
// Invoices' fields.
enum : SInt16 { kInvNumber = 1, kInvCustomer };

constexpr SInt16 kRecordsTestTriggerMethod = 5;
// The request that sets the process's tables-left-alone set.
constexpr SInt16 kRecordsTestTableBitSetRequest = 130;

Bytes RecordsTestCat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes RecordsTestRecordAndTable(SInt32 record, SInt16 table) {
  Bytes body;
  PutWireInt32(&body, record);
  PutWireInt16(&body, table);
  return body;
}
// Field number, type word, then the value bytes: one item of a 54/55 body.
Bytes RecordsTestItem(SInt16 field, SInt16 type, const Bytes& value) {
  Bytes item;
  PutWireInt16(&item, field);
  PutWireInt16(&item, type);
  return RecordsTestCat(item, value);
}
Bytes RecordsTestLong(SInt32 value) {
  Bytes bytes;
  PutWireInt32(&bytes, value);
  return bytes;
}
Bytes RecordsTestWord(SInt16 value) {
  Bytes bytes;
  PutWireInt16(&bytes, value);
  return bytes;
}
Bytes RecordsTestAlpha(const std::string& text) {
  Bytes bytes{UInt8(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}
// 2.5 as an 80-bit extended real: exponent 0x4000, mantissa 1.01 binary.
const Bytes kRecordsTestTwoAndAHalf = {0x40, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0};

// A customer as 55 saves it (table negated: the number comes back).
Bytes RecordsTestCustomer(SInt32 id, const std::string& name) {
  Bytes body = RecordsTestWord(-kCustomers);
  body = RecordsTestCat(body, RecordsTestItem(kCustId, kFieldLongint, RecordsTestLong(id)));
  body = RecordsTestCat(body, RecordsTestItem(kCustName, kFieldAlpha, RecordsTestAlpha(name)));
  return body;
}
Bytes RecordsTestInvoice(SInt32 number, SInt32 customer) {
  Bytes body = RecordsTestWord(-kInvoices);
  body = RecordsTestCat(body, RecordsTestItem(kInvNumber, kFieldLongint, RecordsTestLong(number)));
  body =
      RecordsTestCat(body, RecordsTestItem(kInvCustomer, kFieldLongint, RecordsTestLong(customer)));
  return body;
}
// 89's body: the table bit set names the tables whose relations stay off.
Bytes RecordsTestLoadWithRelations(SInt32 record, SInt16 table, UInt8 one, UInt8 many,
                                   std::vector<SInt32> tablesOff = {}) {
  Bytes body = RecordsTestRecordAndTable(record, table);
  body.push_back(one);
  body.push_back(many);
  Bytes bits(kTableBitSetBytes, 0);
  for (SInt32 t : tablesOff) SetBitFromEnd(bits.data(), t, kTableBitSetBytes);
  return RecordsTestCat(body, bits);
}
// 64's and 141's body: count, main table, (table, field) pairs, then the
// formats (141 only).
Bytes RecordsTestPairs(SInt16 table, const std::vector<std::pair<SInt16, SInt16>>& pairs,
                       const std::vector<std::string>& formats = {}) {
  Bytes body = RecordsTestWord(SInt16(pairs.size()));
  body = RecordsTestCat(body, RecordsTestWord(table));
  for (auto [t, f] : pairs) {
    body = RecordsTestCat(body, RecordsTestWord(t));
    body = RecordsTestCat(body, RecordsTestWord(f));
  }
  for (const std::string& format : formats) body = RecordsTestCat(body, RecordsTestAlpha(format));
  return body;
}
// Offsets (from the start of the data, the first item at 4 x count), then
// the items.
Bytes RecordsTestWithOffsets(const std::vector<Bytes>& items) {
  Bytes out;
  SInt32 at = SInt32(items.size()) * 4;
  for (const Bytes& item : items) {
    PutWireInt32(&out, at);
    at += SInt32(item.size());
  }
  for (const Bytes& item : items) out = RecordsTestCat(out, item);
  return out;
}
Bytes RecordsTestAlphaItem(const std::string& text) {
  return RecordsTestCat(RecordsTestWord(kFieldAlpha), RecordsTestAlpha(text));
}
std::string RecordsTestText(ConstStr255Param text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A save trigger that changes what is saved: Count becomes 42.
OSErr RecordsTestSaveTrigger(SInt16 table, SInt16 event, SInt32) {
  if (event != kTriggerSavingNew && event != kTriggerSaving) return noErr;
  TableState* state = GetTableState(table);
  if (state == nullptr || state->record == nullptr) return noErr;
  FieldValue value;
  value.word = 42;
  return SetRecordFieldValue(*OpenTableStructures().Structure(table), *state->record, kCustCount,
                             value);
}

class RecordRequestsTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    dir_ = platform::test::MakeTempFolder("q7records.");
    ASSERT_FALSE(dir_.empty());
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(LoadByteSwapTemplates(FSRef{std::string(source) + "/resources/ByteSwap.txt"}), noErr);
    ASSERT_EQ(SetCachePoolLimits(8 << 20), noErr);
    ASSERT_EQ(FormatNewDataFile({{FSRef{dir_ + "/Base.Q7D"}, 0}}, 2, 1), noErr);
    MakeTables();
    FSRef folder = FSRef{dir_};
    SetSelectionPageFolder(&folder);
    ConnectSelectionRelease();
    ConnectRelations();
    InstallTransactionLayer();
    // Locks and record stacks belong to the client processes.
    YieldHooks().processNumber = [] { return shell::GetCurrentProcessNumber(); };
    shell::ShellServices& services = shell::CurrentShellServices();
    services.makeTableContexts = [](shell::taskuser*, SInt16 first) {
      return MakeTableContexts(nullptr, first);
    };
    services.freeTableContexts = [](void* block) { FreeTableContexts(block); };
    services.isDatabaseOpen = [] { return true; };
    InstallRecordRequests();
    InstallInfoRequests();
    // A transaction as the transaction requests start and cancel it.
    SetClientRequestHandler(11, [] { SendClientReply(nullptr, 0, StartTransaction(false, true)); });
    SetClientRequestHandler(13, [] { SendClientReply(nullptr, 0, CancelTransaction()); });
  }
  void TearDown() override {
    TransactionGates().recordWritesHeld = 0;
    // The client processes' table contexts go while the file is open.
    shell::ResetProcessContextTable();
    RemoveTransactionLayer();
    engine_txn::ResetForTests();
    engine_records::ResetForTests();
    engine_locks::ResetForTests();
    CloseRecordLayer();
    OpenTableStructures().Clear();
    SetSelectionPageFolder(nullptr);
    IgnoreError(CloseDataSegments(), "closed for the next test");
    IgnoreError(SetCachePoolLimits(0), "the pool is only released");
    YieldHooks() = EngineYieldHooks{};
    engine_base::ResetForTests();
    shell::CurrentShellServices().makeTableContexts = nullptr;
    shell::CurrentShellServices().freeTableContexts = nullptr;
    shell::CurrentShellServices().isDatabaseOpen = nullptr;
    ClientProcessFixture::TearDown();
    platform::test::RemoveTempFolder(dir_);
  }

  void MakeTables() {
    auto customers = std::make_unique<TableStructure>();
    customers->AddField("ID", kFieldLongint);
    customers->AddField("Name", kFieldAlpha);
    customers->Field(kCustName).SetAlphaLength(20);
    customers->AddField("Since", kFieldDate);
    customers->AddField("Credit", kFieldReal);
    customers->AddField("Active", kFieldBoolean);
    customers->AddField("Notes", kFieldText);
    customers->AddField("At", kFieldTime);
    customers->AddField("Count", kFieldInteger);
    ASSERT_EQ(AppendTestTable(std::move(customers)), kCustomers);
    auto invoices = std::make_unique<TableStructure>();
    invoices->AddField("Number", kFieldLongint);
    invoices->AddField("Customer", kFieldLongint);
    FieldDescriptor link = invoices->Field(kInvCustomer);
    link.SetRelatedTable(kCustomers);
    link.SetRelatedField(kCustId);
    link.SetFlags2(UInt8(link.Flags2() | kRelationManyToOneAutomatic));
    ASSERT_EQ(AppendTestTable(std::move(invoices)), kInvoices);
  }

  SInt32 Client() {
    const SInt32 channel = ConnectAccepted();
    MarkLoggedIn(channel);
    return channel;
  }
  // A save of 55 that must succeed; answers the record number.
  SInt32 SaveNew(SInt32 channel, const Bytes& body) {
    const ClientReply reply = Request(channel, kSaveNewFieldValuesRequest, body);
    EXPECT_EQ(reply.error, 0);
    return reply.data.size() == 4 ? test::WireInt32(reply.data.data()) : -1;
  }
  // The stored image of a record, from a read-only load (2 with the table
  // negated, which takes no lock).
  Bytes StoredImage(SInt32 channel, SInt32 record, SInt16 table) {
    const ClientReply reply =
        Request(channel, kLoadRecordRequest, RecordsTestRecordAndTable(record, SInt16(-table)));
    EXPECT_EQ(reply.error, 0);
    return reply.data.size() > 2 ? Bytes(reply.data.begin() + 2, reply.data.end()) : Bytes{};
  }

  // The client process's own engine state.
  TableContextBlock& ClientBlock(SInt32 channel) {
    shell::taskuser* ctx = ContextOf(channel);
    EXPECT_NE(ctx, nullptr);
    return *static_cast<TableContextBlock*>(ctx->tableContexts);
  }
  TableState& ClientTable(SInt32 channel, SInt16 table) {
    void* saved = platform::gProcessGlobals.tableContexts;
    platform::gProcessGlobals.tableContexts = &ClientBlock(channel);
    TableState* state = GetTableState(table);
    platform::gProcessGlobals.tableContexts = saved;
    return *state;
  }
  // The count of the client process's own selection of a table.
  SInt32 ClientSelectionCount(SInt32 channel, SInt16 table) {
    void* saved = platform::gProcessGlobals.tableContexts;
    platform::gProcessGlobals.tableContexts = &ClientBlock(channel);
    const SInt32 count = SelectionCount(table);
    platform::gProcessGlobals.tableContexts = saved;
    return count;
  }

  std::string dir_;
};

// 89: the locked flag, the entries' byte length, the stored image, then one
// 12-byte entry per related record loaded (table, record, locked flag,
// selection count). The request's table bit set stands for the process's
// own during the load only, and the record stack is gone afterwards.
TEST_F(RecordRequestsTest, LoadWithRelationsAnswersHeadImageAndEntries) {
  const SInt32 client = Client();
  const SInt32 other = Client();
  ASSERT_EQ(SaveNew(client, RecordsTestCustomer(7, "Ann")), 0);
  ASSERT_EQ(SaveNew(client, RecordsTestCustomer(9, "Bob")), 1);
  ASSERT_EQ(SaveNew(client, RecordsTestInvoice(100, 9)), 0);
  ASSERT_EQ(SaveNew(client, RecordsTestInvoice(101, 5)), 1);
  const Bytes invoice = StoredImage(client, 0, kInvoices);
  ASSERT_FALSE(invoice.empty());
  // The process's own set leaves table 3 alone; the load must not keep the
  // request's set.
  TableSet& ownOff = ClientBlock(client).engine.automaticRelationsOff;
  ownOff.Add(3);

  auto head = [](SInt16 locked, SInt32 entries) {
    return RecordsTestCat(RecordsTestWord(locked), RecordsTestLong(entries * 12));
  };
  auto entry = [](SInt16 table, SInt32 record, SInt16 locked, SInt32 selected) {
    Bytes e = RecordsTestWord(table);
    e = RecordsTestCat(e, RecordsTestLong(record));
    e = RecordsTestCat(e, RecordsTestWord(locked));
    return RecordsTestCat(e, RecordsTestLong(selected));
  };
  struct Case {
    const char* what;
    SInt32 record;
    SInt16 table;
    UInt8 one;
    std::vector<SInt32> off;
    Bytes expected;
  };
  const Bytes invoice1 = StoredImage(client, 1, kInvoices);
  const std::vector<Case> cases = {
      {"the customer follows",
       0,
       kInvoices,
       1,
       {},
       RecordsTestCat(RecordsTestCat(head(0, 1), invoice), entry(kCustomers, 1, 0, 0))},
      {"the one option off", 0, kInvoices, 0, {}, RecordsTestCat(head(0, 0), invoice)},
      {"customers left alone by the body",
       0,
       kInvoices,
       1,
       {kCustomers},
       RecordsTestCat(head(0, 0), invoice)},
      {"read-only: the flag 1",
       0,
       SInt16(-kInvoices),
       1,
       {},
       RecordsTestCat(RecordsTestCat(head(1, 1), invoice), entry(kCustomers, 1, 0, 0))},
      {"no customer 5: no entry", 1, kInvoices, 1, {}, RecordsTestCat(head(0, 0), invoice1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClientReply reply =
        Request(client, kLoadRecordWithRelationsRequest,
                RecordsTestLoadWithRelations(c.record, c.table, c.one, 0, c.off));
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, c.expected);
    EXPECT_TRUE(ClientBlock(client).engine.relatedRecords.empty());
    EXPECT_EQ(ClientBlock(client).engine.relatedRecords.capacity(), 0u);
    EXPECT_TRUE(ownOff.Has(3));
    EXPECT_FALSE(ownOff.Has(kCustomers));
    EXPECT_EQ(ClientTable(client, kInvoices).readOnlyTable, 0);
  }
  // The loaded record stays current, with its lock: the other client sees
  // it, and the customer, held.
  ASSERT_EQ(Request(client, kLoadRecordWithRelationsRequest,
                    RecordsTestLoadWithRelations(0, kInvoices, 1, 0))
                .error,
            0);
  EXPECT_EQ(ClientTable(client, kInvoices).currentRecord, 0);
  EXPECT_EQ(ClientTable(client, kCustomers).currentRecord, 1);
  const ClientReply held = Request(other, kLoadRecordWithRelationsRequest,
                                   RecordsTestLoadWithRelations(0, kInvoices, 1, 0));
  EXPECT_EQ(held.error, 0);
  EXPECT_EQ(held.data,
            RecordsTestCat(RecordsTestCat(head(1, 1), invoice), entry(kCustomers, 1, 1, 0)));

  // Numbers that name no stored record answer no data.
  const struct {
    SInt32 record;
    SInt16 error;
  } refused[] = {{-1, eofErr}, {-3, eofErr}, {40, kErrRecordNumberOutOfRange}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.record);
    const ClientReply reply = Request(client, kLoadRecordWithRelationsRequest,
                                      RecordsTestLoadWithRelations(r.record, kInvoices, 1, 0));
    EXPECT_EQ(reply.error, r.error);
    EXPECT_TRUE(reply.data.empty());
  }
}

// 64: the current record of the selection with its related customer; each
// pair's value comes from its own table's current record. 130's set keeps
// the relation from loading the customer.
TEST_F(RecordRequestsTest, RelatedFieldValuesComeFromTheRelatedRecord) {
  const SInt32 client = Client();
  ASSERT_EQ(SaveNew(client, RecordsTestCustomer(9, "Bob")), 0);
  Bytes credit = RecordsTestCat(RecordsTestWord(kCustomers),
                                RecordsTestItem(kCustCredit, kFieldReal, kRecordsTestTwoAndAHalf));
  ASSERT_EQ(
      Request(client, kLoadAndSelectRecordRequest, RecordsTestRecordAndTable(0, kCustomers)).error,
      0);
  ASSERT_EQ(Request(client, kSaveFieldValuesRequest, credit).error, 0);
  ASSERT_EQ(SaveNew(client, RecordsTestInvoice(100, 9)), 0);

  const Bytes body = RecordsTestPairs(
      kInvoices, {{kInvoices, kInvNumber}, {kCustomers, kCustName}, {kCustomers, kCustCredit}});
  const Bytes expected = RecordsTestWithOffsets({
      RecordsTestCat(RecordsTestWord(kFieldLongint), RecordsTestLong(100)),
      RecordsTestAlphaItem("Bob"),
      RecordsTestCat(RecordsTestWord(kFieldReal), kRecordsTestTwoAndAHalf),
  });
  // A fresh client: no customer is current until the relation loads one.
  const SInt32 fresh = Client();
  ASSERT_EQ(
      Request(fresh, kLoadAndSelectRecordRequest, RecordsTestRecordAndTable(0, kInvoices)).error,
      0);
  Bytes customersOff(kTableBitSetBytes, 0);
  SetBitFromEnd(customersOff.data(), kCustomers, kTableBitSetBytes);
  ASSERT_EQ(Request(fresh, kRecordsTestTableBitSetRequest, customersOff).error, 0);
  ClientReply reply = Request(fresh, kReadRelatedFieldValuesRequest, body);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.data, RecordsTestWithOffsets({
                            RecordsTestCat(RecordsTestWord(kFieldLongint), RecordsTestLong(100)),
                            RecordsTestAlphaItem(""),
                            RecordsTestCat(RecordsTestWord(kFieldReal), Bytes(10, 0)),
                        }))
      << "no customer was loaded: blank values";
  EXPECT_LT(ClientTable(fresh, kCustomers).currentRecord, 0);
  ASSERT_EQ(Request(fresh, kRecordsTestTableBitSetRequest, Bytes(kTableBitSetBytes, 0)).error, 0);
  reply = Request(fresh, kReadRelatedFieldValuesRequest, body);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.data, expected);
  // The records stay current, the invoice with its lock.
  EXPECT_EQ(ClientTable(fresh, kInvoices).currentRecord, 0);
  EXPECT_EQ(ClientTable(fresh, kCustomers).currentRecord, 0);

  // Another client reads the same while the invoice is held: -4444.
  ASSERT_EQ(
      Request(client, kLoadAndSelectRecordRequest, RecordsTestRecordAndTable(0, kInvoices)).error,
      0);
  reply = Request(client, kReadRelatedFieldValuesRequest, body);
  EXPECT_EQ(reply.error, kRecordReadOnlyReply);
  EXPECT_EQ(reply.data, expected);

  // Refusals: no data, in step.
  const struct {
    const char* what;
    Bytes body;
    SInt16 error;
  } refused[] = {
      {"pair table 0", RecordsTestPairs(kInvoices, {{kInvoices, 1}, {0, 1}}), kErrTableOutOfRange},
      {"pair table 3", RecordsTestPairs(kInvoices, {{3, 1}}), kErrTableOutOfRange},
      {"pair field 0", RecordsTestPairs(kInvoices, {{kCustomers, 0}}), kErrFieldOutOfRange},
      {"pair field count + 1", RecordsTestPairs(kInvoices, {{kCustomers, 9}}), kErrFieldOutOfRange},
      {"main table -2", RecordsTestPairs(-2, {{kInvoices, 1}}), kErrTableOutOfRange},
      {"count beyond the body", {0, 3, 0, 2, 0, 2, 0, 1}, kShortBodyError},
      {"short", {0, 1}, kShortBodyError},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    reply = Request(fresh, kReadRelatedFieldValuesRequest, r.body);
    EXPECT_EQ(reply.error, r.error);
    EXPECT_TRUE(reply.data.empty());
  }
  // A selection without a current position.
  const SInt32 empty = Client();
  reply = Request(empty, kReadRelatedFieldValuesRequest, body);
  EXPECT_EQ(reply.error, kErrNoCurrentRecord);
}

// 141: text comes back raw; every other field as an alpha item of its text,
// dates and times in the format the format text numbers (1 when empty).
TEST_F(RecordRequestsTest, FormattedFieldValuesAreAlphaItems) {
  const SInt32 client = Client();
  Bytes customer = RecordsTestCustomer(9, "Bob");
  customer =
      RecordsTestCat(customer, RecordsTestItem(kCustSince, kFieldDate, {0, 15, 0, 3, 0x07, 0xE6}));
  customer = RecordsTestCat(customer, RecordsTestItem(kCustActive, kFieldBoolean, {0, 1}));
  customer =
      RecordsTestCat(customer, RecordsTestItem(kCustNotes, kFieldText, {0, 0, 0, 2, 'h', 'i'}));
  customer = RecordsTestCat(customer, RecordsTestItem(kCustAt, kFieldTime, RecordsTestLong(3661)));
  customer = RecordsTestCat(customer, RecordsTestItem(kCustCount, kFieldInteger, {0xFF, 0xFD}));
  ASSERT_EQ(SaveNew(client, customer), 0);
  ASSERT_EQ(SaveNew(client, RecordsTestInvoice(100, 9)), 0);
  ASSERT_EQ(
      Request(client, kLoadAndSelectRecordRequest, RecordsTestRecordAndTable(0, kInvoices)).error,
      0);

  const DateRecord since{15, 3, 2022};
  Str255 dateLong, dateShort, yes;
  DateToText(since, dateLong, 2);
  DateToText(since, dateShort, 1);
  BooleanToText(true, yes);
  ASSERT_NE(RecordsTestText(dateLong), RecordsTestText(dateShort));
  const Bytes body = RecordsTestPairs(kInvoices,
                                      {{kCustomers, kCustSince},
                                       {kCustomers, kCustSince},
                                       {kCustomers, kCustActive},
                                       {kCustomers, kCustCount},
                                       {kCustomers, kCustNotes},
                                       {kCustomers, kCustAt},
                                       {kInvoices, kInvNumber},
                                       {kCustomers, kCustName}},
                                      {"2", "", "", "", "", "", ""});
  const ClientReply reply = Request(client, kReadFormattedFieldValuesRequest, body);
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.data, RecordsTestWithOffsets({
                            RecordsTestAlphaItem(RecordsTestText(dateLong)),
                            RecordsTestAlphaItem(RecordsTestText(dateShort)),
                            RecordsTestAlphaItem(RecordsTestText(yes)),
                            RecordsTestAlphaItem("-3"),
                            RecordsTestCat(RecordsTestWord(kFieldText), {0, 0, 0, 2, 'h', 'i'}),
                            RecordsTestAlphaItem("01:01:01"),
                            RecordsTestAlphaItem("100"),
                            RecordsTestAlphaItem("Bob"),
                        }))
      << "the last format is missing from the body: empty";
  // A format cut short by the end of the body does not fit the layout.
  Bytes cut = RecordsTestPairs(kInvoices, {{kCustomers, kCustSince}});
  cut.push_back(5);
  cut.push_back('1');
  EXPECT_EQ(Request(client, kReadFormattedFieldValuesRequest, cut).error, kShortBodyError);
}

// 4 answers the record number, and the record as saved with -4444 when the
// table has the trigger of that save and a trigger method other than 0 and
// -1: the trigger's change comes back.
TEST_F(RecordRequestsTest, SaveTriggerSendsTheRecordAsSaved) {
  const SInt32 client = Client();
  ASSERT_EQ(SaveNew(client, RecordsTestCustomer(1, "First")), 0);
  const Bytes image = StoredImage(client, 0, kCustomers);
  ASSERT_FALSE(image.empty());
  RecordLayerHooks().tableTrigger = RecordsTestSaveTrigger;
  TableStructure& structure = *OpenTableStructures().Structure(kCustomers);
  struct Case {
    const char* what;
    SInt32 record;  // -1 new
    SInt16 event;   // the trigger flag set
    SInt16 method;
    bool sentBack;
  };
  const Case cases[] = {
      {"new record, trigger method", -1, kTriggerSavingNew, kRecordsTestTriggerMethod, true},
      {"existing record, trigger method", 0, kTriggerSaving, kRecordsTestTriggerMethod, true},
      {"new record, method 0", -1, kTriggerSavingNew, 0, false},
      {"existing record, method -1", 0, kTriggerSaving, -1, false},
      {"new record, only the other save's flag", -1, kTriggerSaving, kRecordsTestTriggerMethod,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    structure.SetTriggerRunsOn(kTriggerSavingNew, c.event == kTriggerSavingNew);
    structure.SetTriggerRunsOn(kTriggerSaving, c.event == kTriggerSaving);
    structure.SetTriggerMethodId(c.method);
    const ClientReply reply =
        Request(client, kSaveRecordImageRequest,
                RecordsTestCat(RecordsTestRecordAndTable(c.record, kCustomers), image));
    ASSERT_GE(reply.data.size(), 4u);
    const SInt32 saved = test::WireInt32(reply.data.data());
    if (c.record >= 0) {
      EXPECT_EQ(saved, c.record);
    }
    if (c.sentBack) {
      EXPECT_EQ(reply.error, kRecordChangedByTrigger);
      EXPECT_EQ(Bytes(reply.data.begin() + 4, reply.data.end()),
                StoredImage(client, saved, kCustomers));
      EXPECT_NE(Bytes(reply.data.begin() + 4, reply.data.end()), image) << "the trigger's change";
    } else {
      EXPECT_EQ(reply.error, 0);
      EXPECT_EQ(reply.data.size(), 4u);
    }
    // No current record is left behind.
    EXPECT_EQ(ClientTable(client, kCustomers).currentRecord, kNoCurrentRecord);
  }
}

// While a backup holds record writes, every save and deletion outside a
// transaction answers -9976 and changes nothing; a transaction's go on.
TEST_F(RecordRequestsTest, HeldRecordWritesRefuseSavesAndDeletions) {
  const SInt32 client = Client();
  ASSERT_EQ(SaveNew(client, RecordsTestCustomer(1, "Kept")), 0);
  const Bytes image = StoredImage(client, 0, kCustomers);
  ASSERT_EQ(
      Request(client, kLoadAndSelectRecordRequest, RecordsTestRecordAndTable(0, kCustomers)).error,
      0);
  ASSERT_EQ(Request(client, kReleaseRecordRequest, RecordsTestRecordAndTable(0, kCustomers)).error,
            0);
  const Bytes changed =
      RecordsTestCat(RecordsTestWord(kCustomers),
                     RecordsTestItem(kCustName, kFieldAlpha, RecordsTestAlpha("Changed")));
  struct Case {
    const char* what;
    SInt16 code;
    Bytes body;
  };
  const std::vector<Case> cases = {
      {"4 new", kSaveRecordImageRequest,
       RecordsTestCat(RecordsTestRecordAndTable(-1, kCustomers), image)},
      {"4 existing", kSaveRecordImageRequest,
       RecordsTestCat(RecordsTestRecordAndTable(0, kCustomers), image)},
      {"8", kDeleteRecordRequest, RecordsTestRecordAndTable(0, kCustomers)},
      {"9", kDeleteRecordAndSelectionRequest, RecordsTestRecordAndTable(0, kCustomers)},
      {"54", kSaveFieldValuesRequest, changed},
      {"55", kSaveNewFieldValuesRequest, RecordsTestCustomer(2, "New")},
  };
  TransactionGates().recordWritesHeld = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClientReply reply = Request(client, c.code, c.body);
    EXPECT_EQ(reply.error, kErrWritesHeldByBackup);
    EXPECT_TRUE(reply.data.empty());
  }
  TransactionGates().recordWritesHeld = 0;
  EXPECT_EQ(StoredImage(client, 0, kCustomers), image) << "record 0 unchanged and not deleted";
  EXPECT_EQ(Request(client, kLoadRecordRequest, RecordsTestRecordAndTable(1, -kCustomers)).error,
            eofErr)
      << "nothing new was saved";
  EXPECT_EQ(SelectionCount(kCustomers), 0);

  // Inside a transaction the writes go on.
  ASSERT_EQ(Request(client, 11).error, 0);
  TransactionGates().recordWritesHeld = 1;
  ClientReply reply = Request(client, kSaveNewFieldValuesRequest, RecordsTestCustomer(2, "New"));
  EXPECT_EQ(reply.error, 0);
  EXPECT_EQ(reply.data, RecordsTestLong(18000000));
  reply = Request(client, kSaveFieldValuesRequest, changed);
  EXPECT_EQ(reply.error, 0);
  TransactionGates().recordWritesHeld = 0;
  ASSERT_EQ(Request(client, 13).error, 0);
  EXPECT_EQ(StoredImage(client, 0, kCustomers), image) << "the cancelled change is gone";
}

// 8 and 9 on a full connection: the table is checked first (-9972), then
// the number (-9963), which inside a transaction may be one of the
// transaction's own (from 18,000,000). 8 with a negative table keeps the
// selection; 8 with a positive one and 9 always empty it. Every answer is a
// bare header: the error and no data.
TEST_F(RecordRequestsTest, DeletionsCheckTheTableThenTheNumberAndEmptyTheSelection) {
  const SInt32 client = Client();
  for (SInt32 id = 1; id <= 4; ++id)
    ASSERT_EQ(SaveNew(client, RecordsTestCustomer(id, "C" + std::to_string(id))), id - 1);
  auto selectOnly = [&](SInt32 record) {
    ASSERT_EQ(
        Request(client, kLoadAndSelectRecordRequest, RecordsTestRecordAndTable(record, kCustomers))
            .error,
        0);
    ASSERT_EQ(
        Request(client, kReleaseRecordRequest, RecordsTestRecordAndTable(record, kCustomers)).error,
        0);
    ASSERT_EQ(ClientSelectionCount(client, kCustomers), 1);
  };
  auto deleted = [&](SInt32 record) {
    return Request(client, kLoadRecordRequest, RecordsTestRecordAndTable(record, -kCustomers))
               .error == kErrRecordDeleted;
  };
  struct Case {
    const char* what;
    SInt16 code;
    SInt32 record;
    SInt16 table;
    OSErr error;
    SInt32 deletedRecord;  // -1: none
    SInt32 selectionAfter;
  };
  const Case cases[] = {
      {"8, table 0", kDeleteRecordRequest, 0, 0, kErrTableOutOfRange, -1, 1},
      {"8, table count + 1", kDeleteRecordRequest, 0, 3, kErrTableOutOfRange, -1, 1},
      {"9, table -3", kDeleteRecordAndSelectionRequest, 0, -3, kErrTableOutOfRange, -1, 1},
      {"8, table 32767", kDeleteRecordRequest, 0, 32767, kErrTableOutOfRange, -1, 1},
      {"8, number beyond the table", kDeleteRecordRequest, 4, kCustomers, kErrNoSuchRecord, -1, 1},
      {"8, number -1", kDeleteRecordRequest, -1, kCustomers, kErrNoSuchRecord, -1, 1},
      {"8, a transaction's number outside one", kDeleteRecordRequest, 18000000, kCustomers,
       kErrNoSuchRecord, -1, 1},
      {"9, number beyond the table", kDeleteRecordAndSelectionRequest, 4, kCustomers,
       kErrNoSuchRecord, -1, 1},
      {"8, negative table: the selection stays", kDeleteRecordRequest, 1, -kCustomers, noErr, 1, 1},
      {"8, the selection is emptied", kDeleteRecordRequest, 2, kCustomers, noErr, 2, 0},
      {"9, the selection is emptied", kDeleteRecordAndSelectionRequest, 3, kCustomers, noErr, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    selectOnly(0);
    const ClientReply reply = Request(client, c.code, RecordsTestRecordAndTable(c.record, c.table));
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.length, 0);
    EXPECT_TRUE(reply.data.empty());
    EXPECT_EQ(ClientSelectionCount(client, kCustomers), c.selectionAfter);
    if (c.deletedRecord >= 0) {
      EXPECT_TRUE(deleted(c.deletedRecord));
    }
    EXPECT_FALSE(deleted(0)) << "only the named record goes";
  }
  for (SInt32 record : {1, 2, 3}) EXPECT_TRUE(deleted(record)) << record;
  // A deleted number still names a slot of the table: deleting it again is
  // no error.
  EXPECT_EQ(Request(client, kDeleteRecordRequest, RecordsTestRecordAndTable(1, kCustomers)).error,
            noErr);

  // Inside a transaction its own records are numbered from 18,000,000.
  ASSERT_EQ(Request(client, 11).error, 0);
  ClientReply reply = Request(client, kSaveNewFieldValuesRequest, RecordsTestCustomer(9, "T"));
  ASSERT_EQ(reply.error, 0);
  ASSERT_EQ(reply.data, RecordsTestLong(18000000));
  reply = Request(client, kDeleteRecordRequest, RecordsTestRecordAndTable(18000001, kCustomers));
  EXPECT_EQ(reply.error, kErrNoSuchRecord) << "a transaction number not made yet";
  reply = Request(client, kDeleteRecordRequest, RecordsTestRecordAndTable(18000000, kCustomers));
  EXPECT_EQ(reply.error, noErr);
  EXPECT_TRUE(reply.data.empty());
  reply = Request(client, kDeleteRecordRequest, RecordsTestRecordAndTable(0, kCustomers));
  EXPECT_EQ(reply.error, noErr);
  ASSERT_EQ(Request(client, 13).error, 0);
  EXPECT_FALSE(deleted(0)) << "the cancelled deletion is gone";
}

// On an API connection 8 and 9 also need a position inside the selection
// (-9954) and a record no other process holds (-9986); 9 deletes the record
// at the current position, whatever number the body names.
TEST_F(RecordRequestsTest, ApiDeletionsNeedAPositionAndAFreeRecord) {
  const SInt32 client = Client();
  for (SInt32 id = 1; id <= 3; ++id)
    ASSERT_EQ(SaveNew(client, RecordsTestCustomer(id, "A" + std::to_string(id))), id - 1);
  const SInt32 other = Client();
  ContextOf(client)->apiConnection = 1;
  auto deleted = [&](SInt32 record) {
    return Request(other, kLoadRecordRequest, RecordsTestRecordAndTable(record, -kCustomers))
               .error == kErrRecordDeleted;
  };

  // No selection: no position inside it.
  ClientReply reply =
      Request(client, kDeleteRecordRequest, RecordsTestRecordAndTable(0, kCustomers));
  EXPECT_EQ(reply.error, kErrPositionOutsideSelection);
  EXPECT_TRUE(reply.data.empty());
  EXPECT_FALSE(deleted(0));

  // Record 1 selected and held by the other client.
  ASSERT_EQ(
      Request(client, kLoadAndSelectRecordRequest, RecordsTestRecordAndTable(1, kCustomers)).error,
      0);
  ASSERT_EQ(Request(client, kReleaseRecordRequest, RecordsTestRecordAndTable(1, kCustomers)).error,
            0);
  ASSERT_EQ(Request(other, kLoadRecordRequest, RecordsTestRecordAndTable(1, kCustomers)).error, 0);
  for (SInt16 code : {kDeleteRecordRequest, kDeleteRecordAndSelectionRequest}) {
    SCOPED_TRACE(code);
    reply = Request(client, code, RecordsTestRecordAndTable(1, kCustomers));
    EXPECT_EQ(reply.error, kErrRecordLockedOther);
    EXPECT_TRUE(reply.data.empty());
    EXPECT_EQ(ClientSelectionCount(client, kCustomers), 1) << "a refusal leaves the selection";
  }
  ASSERT_EQ(Request(other, kReleaseRecordRequest, RecordsTestRecordAndTable(1, kCustomers)).error,
            0);
  EXPECT_FALSE(deleted(1));

  // Released: 9 deletes the record at the position (1), not the body's 2.
  reply =
      Request(client, kDeleteRecordAndSelectionRequest, RecordsTestRecordAndTable(2, kCustomers));
  EXPECT_EQ(reply.error, noErr);
  EXPECT_TRUE(reply.data.empty());
  EXPECT_TRUE(deleted(1));
  EXPECT_FALSE(deleted(2));
  EXPECT_EQ(ClientSelectionCount(client, kCustomers), 0);
  EXPECT_EQ(ClientTable(client, kCustomers).position, 0);
}

// 128: two bytes set the process's options, twenty one field's (or with
// field 0 every relation field of the table), three change nothing; the
// answer is always 0 with no data.
TEST_F(RecordRequestsTest, RelationOptionsReachTheProcess) {
  const SInt32 client = Client();
  auto options20 = [](SInt16 one, SInt16 many, SInt16 table, SInt16 field) {
    Bytes body;
    for (SInt16 word : {one, many, table, field, SInt16(0), SInt16(0), SInt16(0), SInt16(0),
                        SInt16(0), SInt16(0)})
      PutWireInt16(&body, word);
    return body;
  };
  ClientReply reply = Request(client, kRelationOptionsRequest, {1, 0});
  EXPECT_EQ(reply.error, 0);
  EXPECT_TRUE(ClientBlock(client).engine.allManyToOneAutomatic);
  EXPECT_FALSE(ClientBlock(client).engine.allOneToManyAutomatic);
  EXPECT_EQ(Request(client, kRelationOptionsRequest, {0, 1}).error, 0);
  EXPECT_FALSE(ClientBlock(client).engine.allManyToOneAutomatic);
  EXPECT_TRUE(ClientBlock(client).engine.allOneToManyAutomatic);
  EXPECT_EQ(Request(client, kRelationOptionsRequest, {1, 1, 1}).error, 0);
  EXPECT_FALSE(ClientBlock(client).engine.allManyToOneAutomatic) << "3 bytes change nothing";

  auto modes = [&] {
    const auto& m = ClientTable(client, kInvoices).relationModes;
    return m.size() >= size_t(kInvCustomer) ? std::pair{SInt32(m[kInvCustomer - 1].manyToOne),
                                                        SInt32(m[kInvCustomer - 1].oneToMany)}
                                            : std::pair{-1, -1};
  };
  struct Case {
    const char* what;
    Bytes body;
    std::pair<SInt32, SInt32> modes;
  };
  const std::vector<Case> cases = {
      {"one manual, many automatic", options20(2, 3, kInvoices, kInvCustomer), {1, 2}},
      {"0 leaves an option", options20(0, 1, kInvoices, kInvCustomer), {1, 0}},
      {"field 0: the table's relation fields", options20(3, 0, kInvoices, 0), {2, 0}},
      {"a field without a relation", options20(1, 1, kInvoices, kInvNumber), {2, 0}},
      {"table 3 names nothing", options20(1, 1, 3, kInvCustomer), {2, 0}},
      {"field count + 1", options20(1, 1, kInvoices, 3), {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reply = Request(client, kRelationOptionsRequest, c.body);
    EXPECT_EQ(reply.error, 0);
    EXPECT_TRUE(reply.data.empty());
    EXPECT_EQ(modes(), c.modes);
  }
  // Automatic relations now load the customer of a selected invoice.
  ASSERT_EQ(SaveNew(client, RecordsTestCustomer(9, "Bob")), 0);
  ASSERT_EQ(SaveNew(client, RecordsTestInvoice(100, 9)), 0);
  ASSERT_EQ(
      Request(client, kRelationOptionsRequest, options20(2, 0, kInvoices, kInvCustomer)).error, 0);
  ASSERT_EQ(
      Request(client, kLoadAndSelectRecordRequest, RecordsTestRecordAndTable(0, kInvoices)).error,
      0);
  reply = Request(client, kReadRelatedFieldValuesRequest,
                  RecordsTestPairs(kInvoices, {{kCustomers, kCustName}}));
  EXPECT_EQ(reply.data, RecordsTestWithOffsets({RecordsTestAlphaItem("")})) << "manual";
  ASSERT_EQ(
      Request(client, kRelationOptionsRequest, options20(3, 0, kInvoices, kInvCustomer)).error, 0);
  reply = Request(client, kReadRelatedFieldValuesRequest,
                  RecordsTestPairs(kInvoices, {{kCustomers, kCustName}}));
  EXPECT_EQ(reply.data, RecordsTestWithOffsets({RecordsTestAlphaItem("Bob")})) << "automatic";
}

}  // namespace
}  // namespace server
