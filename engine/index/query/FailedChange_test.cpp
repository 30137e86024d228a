// A save, a change and a transaction's validation that fail part way: at
// every file read or write of the operation, at every point where the disk
// stops taking bytes, and at every request for memory. Whatever the failure
// hits, the records, their keys, the log and the data file's log fields
// agree afterwards: the operation is there whole (the caller heard noErr) or
// not at all (the caller heard the error). The trees are kept small (three
// entries a page) so that every operation splits or merges pages and takes
// new ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/data/base/CachePool.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/log/DataFileLogFields.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileReader.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/txn/RecordChanges.h"
#include "engine/data/txn/Transactions.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/index/sort/KeyTableTestSupport.h"
#include "platform/Files.h"
#include "platform/Memory.h"

using keytest::kCount;
using keytest::kSmall;

namespace {

// kValidateByRecord validates without the index layer's hook: the record
// layer's upkeep changes the keys record by record as the validation writes.
// kDelete removes a record with its keys, outside a transaction.
enum class Op { kSaveNew, kChange, kDelete, kValidate, kValidateByRecord };
enum class Fault { kFileCall, kDiskStops, kMemory };

struct Row {
  Op op;
  Fault fault;
};

const char* OpName(Op op) {
  switch (op) {
    case Op::kSaveNew: return "SaveNew";
    case Op::kChange: return "Change";
    case Op::kDelete: return "Delete";
    case Op::kValidate: return "Validate";
    case Op::kValidateByRecord: return "ValidateByRecord";
  }
  return "?";
}
const char* FaultName(Fault f) {
  switch (f) {
    case Fault::kFileCall: return "FileCall";
    case Fault::kDiskStops: return "DiskStops";
    case Fault::kMemory: return "Memory";
  }
  return "?";
}

// The live records as (id, group) by record number; ids are unique.
using Records = std::map<SInt32, std::pair<SInt32, SInt16>>;
// What the operation leaves when it is there whole, by id.
using Values = std::map<SInt32, SInt16>;

Values ValuesOf(const Records& r) {
  Values v;
  for (const auto& [n, value] : r) v[value.first] = value.second;
  return v;
}

// The log as a reader finds it, and as the writer and the data file hold it.
struct LogState {
  UInt64 parsed = 0;
  SInt8 lastKind = 0;
  SInt32 lastRecord = 0;
  UInt64 endAction = 0;
  DataFileLogFields fields;
};

constexpr SInt32 kSeeded = 13;

// The bytes the disk still takes at point n: each of the first few (a tag
// cut, a header cut), then every 16th, so that every write of an operation
// is cut at its start or inside it.
SInt64 DiskLimit(SInt32 n) { return n <= 8 ? n - 1 : 7 + SInt64(n - 8) * 16; }

class FailedChangeTest : public KeyTableTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    KeyTableTest::SetUp();
    // A failed file call is retried after a pause; the pause proves nothing
    // here, so it takes no time.
    YieldHooks().delayTicks = [](UInt32) {};
    contexts_ = MakeTableContexts(nullptr, 0);
    platform::gProcessGlobals.tableContexts = contexts_;
    ASSERT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
    ASSERT_EQ(CreateLogFile(Ref("Base.Q7L")), noErr);
    InstallTransactionLayer();
    IndexTransactionHooks().transactionActive = TransactionRecordsArePrivate;
    TransactionLayerHooks().applyIndexes = ApplyTransactionIndexOverlaysOfMap;
    TransactionLayerHooks().discarded = [](SInt16 process) {
      DropTransactionIndexOverlays(process);
    };
    unique_ = AddIndex(kCount, true);
    group_ = AddIndex(kSmall, false);
    for (SInt32 i = 0; i < kSeeded; ++i) ASSERT_EQ(Save(i, SInt16(i % 3)), noErr);
    UnloadCurrentRecord(table_);
    ASSERT_EQ(SyncCacheJournal(), noErr);
    ASSERT_EQ(FSCreateFile(Ref("probe"), 0, 0), noErr);
    ASSERT_EQ(FSOpenFork(Ref("probe"), fsRdWrPerm, &probe_), noErr);
  }
  void TearDown() override {
    YieldHooks().delayTicks = nullptr;
    platform::sim::ResetFileHooks();
    platform::sim::ResetMemoryHooks();
    IgnoreError(FSCloseFork(probe_), "the test folder goes with the test");
    EXPECT_EQ(CancelTransaction(), noErr);
    ReleaseProcessRecords();
    TransactionLayerHooks() = TransactionHooks{};
    engine_btree::ResetForTests();
    RemoveTransactionLayer();
    IgnoreError(ShutLogFile(), "the test folder goes with the test");
    IgnoreError(CloseCacheJournal(true), "the test folder goes with the test");
    platform::gProcessGlobals.tableContexts = nullptr;
    FreeTableContexts(contexts_);
    KeyTableTest::TearDown();
  }

  SInt32 AddIndex(SInt16 field, bool unique) {
    SInt32 index = 0;
    EXPECT_EQ(AddIndexHeader(table_, {field}, S().Field(field).Type(), unique, &index), noErr);
    FieldDescriptor d = S().Field(field);
    d.SetFlags(UInt8(d.Flags() | kFieldIndexed));
    d.SetIndexNumber(SInt16(index));
    InstallIndexUpkeep();
    BTree* tree = IndexTree(index);
    EXPECT_NE(tree, nullptr);
    if (tree) tree->SetCapacity(3);
    return index;
  }

  void SetValues(SInt32 id, SInt16 group) {
    RecordBuffer& b = *GetTableState(table_)->record;
    FieldValue v;
    v.longValue = id;
    EXPECT_EQ(SetRecordFieldValue(S(), b, kCount, v), noErr);
    v.word = group;
    EXPECT_EQ(SetRecordFieldValue(S(), b, kSmall, v), noErr);
    GetTableState(table_)->modified = 1;
  }
  [[nodiscard]] OSErr Save(SInt32 id, SInt16 group) {
    if (OSErr err = GotoRecord(kNewCurrentRecord, table_)) return err;
    SetValues(id, group);
    return SaveNewRecord(table_);
  }
  [[nodiscard]] OSErr Change(SInt32 record, SInt32 id, SInt16 group) {
    if (OSErr err = GotoRecord(record, table_)) return err;
    SetValues(id, group);
    return SaveExistingRecord(table_);
  }

  // Every live record, read from the data file.
  Records Stored() {
    Records r;
    for (SInt32 n = 0; n < RecordSlotCount(table_); ++n) {
      std::vector<UInt8> image;
      if (ReadStoredRecordImage(table_, n, image) != noErr) continue;
      RecordBuffer* b = nullptr;
      EXPECT_EQ(DecodeRecordImage(S(), image.data(), SInt32(image.size()), &b), noErr);
      if (!b) continue;
      FieldValue id, group;
      EXPECT_EQ(GetRecordFieldValue(S(), *b, kCount, &id), noErr);
      EXPECT_EQ(GetRecordFieldValue(S(), *b, kSmall, &group), noErr);
      r[n] = {id.longValue, group.word};
      DisposeRecordBuffer(b);
    }
    return r;
  }

  // The index's entries against those a build from the records would hold,
  // with a sound tree whose header agrees.
  void ExpectIndexMatches(SInt32 index, const Records& records, const std::string& where) {
    BTree* tree = IndexTree(index);
    ASSERT_NE(tree, nullptr) << where;
    std::set<std::pair<std::vector<UInt8>, SInt32>> expected, found;
    for (const auto& [n, value] : records) {
      const IndexKey k =
          index == unique_ ? IndexKey::Longint(value.first) : IndexKey::Integer(value.second);
      expected.insert({std::vector<UInt8>(k.bytes, k.bytes + k.Width()), n});
    }
    ASSERT_EQ(tree->WalkAscending(
                  nullptr, kLowestRecord,
                  [&](const UInt8* key, SInt32 record) {
                    found.insert({std::vector<UInt8>(key, key + tree->KeyWidth()), record});
                    return true;
                  }),
              noErr)
        << where;
    EXPECT_EQ(found, expected) << where << ": index " << index;
    EXPECT_EQ(tree->Check(), noErr) << where;
    const IndexDescriptor d(index);
    EXPECT_EQ(d.KeyCount(), SInt32(expected.size())) << where;
    EXPECT_EQ(d.Root(), tree->Root()) << where;
    EXPECT_FALSE(d.IsDamaged()) << where;
  }

  LogState Log() {
    LogState s;
    LogFileReader reader(Ref("Base.Q7L"));
    EXPECT_EQ(reader.Open(), 0);
    IgnoreError(OSErr(reader.Parse(false)), "pairing is not what this test checks");
    s.parsed = reader.GetActionsParsed();
    s.lastKind = reader.GetCurrentActionHeader().kind;
    s.lastRecord = reader.GetCurrentActionHeader().record;
    s.endAction = CurrentLogFileHeader().EndAction();
    s.fields = GetDataFileLogFields();
    return s;
  }

  // Runs the operation (a transaction's own saves come first, outside the
  // fault) with the fault armed at point n; answers its result and whether
  // the fault was reached at all.
  OSErr RunWithFault(Op op, Fault fault, SInt32 n, bool* reached) {
    // Read outside any transaction: inside one, reads see its own changes.
    before_ = Stored();
    if (op == Op::kValidateByRecord) TransactionLayerHooks().applyIndexes = nullptr;
    if (op == Op::kValidate || op == Op::kValidateByRecord) {
      EXPECT_EQ(StartTransaction(), noErr);
      EXPECT_EQ(Save(100, 1), noErr);
      EXPECT_EQ(Save(101, 2), noErr);
      EXPECT_EQ(Save(102, 1), noErr);
      EXPECT_EQ(Change(5, 105, 0), noErr);
      UnloadCurrentRecord(table_);
      EXPECT_EQ(DeleteStoredRecord(table_, 7), noErr);
    }
    log_ = Log();
    // Everything written and the clean blocks dropped: the operation reads
    // the pages it changes, so file faults reach the trees too.
    EXPECT_EQ(FlushCacheNow(), noErr);
    PurgeCache(kPurgeWholeCache);
    platform::sim::ResetFileHooks();
    platform::sim::ResetMemoryHooks();
    switch (fault) {
      case Fault::kFileCall: platform::sim::FailFileIOAfter(n); break;
      case Fault::kDiskStops: platform::sim::StopWritingAfterBytes(DiskLimit(n)); break;
      case Fault::kMemory: platform::sim::FailAllocationAfter(n); break;
    }
    OSErr err = noErr;
    switch (op) {
      case Op::kSaveNew: err = Save(200, 2); break;
      case Op::kChange: err = Change(3, 203, 1); break;
      case Op::kDelete: err = RemoveRecordAt(table_, 4, true); break;
      case Op::kValidate:
      case Op::kValidateByRecord: err = ValidateTransaction(); break;
    }
    switch (fault) {
      case Fault::kFileCall:
        *reached = platform::sim::FileReadCalls() + platform::sim::FileWriteCalls() >= n;
        break;
      case Fault::kDiskStops: {
        // A byte still taken means the limit was never met.
        SInt32 actual = 0;
        const UInt8 byte = 1;
        *reached = FSWriteFork(probe_, fsFromStart, 0, 1, &byte, &actual) != noErr;
        break;
      }
      case Fault::kMemory: *reached = platform::sim::AllocationRequests() >= n; break;
    }
    platform::sim::ResetFileHooks();
    platform::sim::ResetMemoryHooks();
    UnloadCurrentRecord(table_);
    return err;
  }

  // The values a whole operation leaves, from those before it.
  Values Whole(Op op) {
    Values v = ValuesOf(before_);
    switch (op) {
      case Op::kSaveNew: v[200] = 2; break;
      case Op::kChange:
        v.erase(3);
        v[203] = 1;
        break;
      case Op::kDelete: v.erase(4); break;
      case Op::kValidate:
      case Op::kValidateByRecord:
        v[100] = 1;
        v[101] = 2;
        v[102] = 1;
        v.erase(5);
        v[105] = 0;
        v.erase(7);
        break;
    }
    return v;
  }

  void ExpectAgreement(Op op, OSErr err, const std::string& where) {
    const Records now = Stored();
    const LogState log = Log();
    if (err != noErr) {
      // Nothing of it: the records, the log's actions (a validation's
      // cancellation aside) and the data file's log fields as before.
      EXPECT_EQ(now, before_) << where << ": records after error " << err;
      const bool validation = op == Op::kValidate || op == Op::kValidateByRecord;
      if (validation && log.parsed == log_.parsed + 1) {
        EXPECT_EQ(log.lastKind, kLogTransactionCancel) << where;
      } else {
        EXPECT_EQ(log.parsed, log_.parsed) << where << ": log after error " << err;
      }
      EXPECT_EQ(log.fields.currentAction, log_.fields.currentAction) << where;
      EXPECT_EQ(log.fields.integratedPosition, log_.fields.integratedPosition) << where;
    } else {
      EXPECT_EQ(ValuesOf(now), Whole(op)) << where << ": records after noErr";
      EXPECT_EQ(log.parsed, log_.parsed + 1) << where << ": log after noErr";
      const SInt8 kind = op == Op::kSaveNew  ? kLogNewRecord
                         : op == Op::kChange ? kLogChangedRecord
                         : op == Op::kDelete ? kLogDeleteRecord
                                             : kLogTransactionValidation;
      EXPECT_EQ(log.lastKind, kind) << where;
      EXPECT_EQ(log.fields.currentAction, log.endAction) << where;
      EXPECT_GT(log.fields.currentAction, log_.fields.currentAction) << where;
    }
    ExpectIndexMatches(unique_, now, where);
    ExpectIndexMatches(group_, now, where);
  }

  void* contexts_ = nullptr;
  SInt32 unique_ = 0, group_ = 0;
  SInt16 probe_ = 0;
  Records before_;
  LogState log_;
};

TEST_P(FailedChangeTest, RecordsKeysAndLogAgreeAfterEveryFailurePoint) {
  const Row row = GetParam();
  SInt32 points = 0, failures = 0;
  for (SInt32 n = 1;; ++n) {
    bool reached = false;
    const OSErr err = RunWithFault(row.op, row.fault, n, &reached);
    const std::string where =
        std::string(OpName(row.op)) + "/" + FaultName(row.fault) + " at " + std::to_string(n);
    ExpectAgreement(row.op, err, where);
    if (HasFailure()) return;
    if (!reached) {
      EXPECT_EQ(err, noErr) << where << ": with no fault the operation succeeds";
      break;
    }
    ++points;
    if (err) ++failures;
    TearDown();
    SetUp();
  }
  std::printf("%s/%s: %d failure points, %d answered an error\n", OpName(row.op),
              FaultName(row.fault), points, failures);
  EXPECT_GT(failures, 0) << "the fault never made the operation fail";
}

INSTANTIATE_TEST_SUITE_P(
    AllOrNothing, FailedChangeTest,
    ::testing::Values(Row{Op::kSaveNew, Fault::kFileCall}, Row{Op::kSaveNew, Fault::kDiskStops},
                      Row{Op::kSaveNew, Fault::kMemory}, Row{Op::kChange, Fault::kFileCall},
                      Row{Op::kChange, Fault::kDiskStops}, Row{Op::kChange, Fault::kMemory},
                      Row{Op::kDelete, Fault::kFileCall}, Row{Op::kDelete, Fault::kDiskStops},
                      Row{Op::kDelete, Fault::kMemory}, Row{Op::kValidate, Fault::kFileCall},
                      Row{Op::kValidate, Fault::kDiskStops}, Row{Op::kValidate, Fault::kMemory},
                      Row{Op::kValidateByRecord, Fault::kFileCall},
                      Row{Op::kValidateByRecord, Fault::kMemory}),
    [](const ::testing::TestParamInfo<Row>& info) {
      return std::string(OpName(info.param.op)) + FaultName(info.param.fault);
    });

}  // namespace
