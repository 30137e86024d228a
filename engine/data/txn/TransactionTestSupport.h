// Records, processes and transactions for the transaction tests: a data file
// with a people table, the transaction layer installed, and processes 1 and
// 2 simulated by switching the running process number and its table
// contexts. Header only: linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/txn/Transactions.h"
#include "platform/Memory.h"

namespace txntest {

inline SInt16 gRunning = 1;
inline SInt16 Running() { return gRunning; }
// What a wait does in the test: the other processes' turn.
inline std::function<void()> gOtherProcesses;
inline void Delay(UInt32) {
  ASSERT_TRUE(gOtherProcesses) << "a wait with nothing that could end it";
  gOtherProcesses();
}
inline void NoYield() {}

// A record as the tests compare them: Id and memo, or deleted/absent.
struct Person {
  SInt32 id = 0;
  std::string memo;
  bool operator==(const Person&) const = default;
};
using Dump = std::map<SInt32, Person>;

class TransactionTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = Running;
    YieldHooks().yieldIfSliceExpired = NoYield;
    YieldHooks().delayTicks = Delay;
    gRunning = 1;
    people_ = AddTable(recordtest::SixFieldTable(0));
    for (void*& block : blocks_) block = MakeTableContexts(nullptr, 0);
    Become(1);
    InstallTransactionLayer();
  }
  void TearDown() override {
    for (SInt16 p : {2, 1}) {
      Become(p);
      EXPECT_EQ(CancelTransaction(), noErr);
      ReleaseProcessRecords();
    }
    platform::gProcessGlobals.tableContexts = nullptr;
    for (void* block : blocks_) FreeTableContexts(block);
    RemoveTransactionLayer();
    engine_txn::ResetForTests();
    gOtherProcesses = nullptr;
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
  }

  // Makes process p (1 or 2) the running one.
  void Become(SInt16 p) {
    gRunning = p;
    platform::gProcessGlobals.tableContexts = blocks_[p - 1];
  }
  const TableStructure& S() { return *OpenTableStructures().Structure(people_); }
  TableState* State() { return GetTableState(people_); }

  void SetFields(SInt32 id, const std::string& memo) {
    TableState* s = State();
    FieldValue v;
    v.longValue = id;
    ASSERT_EQ(SetRecordFieldValue(S(), *s->record, 2, v), noErr);
    Handle text = NewHandle(Size(memo.size()));
    if (!memo.empty()) std::memcpy(*text, memo.data(), memo.size());
    v.handle = text;
    EXPECT_EQ(SetRecordFieldValue(S(), *s->record, 6, v), noErr);
    DisposeHandle(text);
    s->modified = 1;
  }
  // Saves a new person; answers the number it got (a transaction number
  // inside a transaction).
  SInt32 SaveNew(SInt32 id, const std::string& memo = "") {
    EXPECT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    SetFields(id, memo);
    EXPECT_EQ(SaveNewRecord(people_), noErr);
    return State()->currentRecord;
  }
  [[nodiscard]] OSErr Change(SInt32 record, SInt32 id, const std::string& memo = "") {
    if (OSErr err = GotoRecord(record, people_)) return err;
    SetFields(id, memo);
    return SaveExistingRecord(people_);
  }
  // The person as the running process reads it; id -1 when it cannot.
  Person Read(SInt32 record) {
    std::vector<UInt8> image;
    if (ReadStoredRecordImage(people_, record, image) != noErr) return {-1, {}};
    RecordBuffer* b = nullptr;
    if (DecodeRecordImage(S(), image.data(), SInt32(image.size()), &b) != noErr) return {-2, {}};
    Person p;
    FieldValue v;
    EXPECT_EQ(GetRecordFieldValue(S(), *b, 2, &v), noErr);
    p.id = v.longValue;
    EXPECT_EQ(GetRecordFieldValue(S(), *b, 6, &v), noErr);
    if (v.handle) p.memo.assign(*v.handle, size_t(GetHandleSize(v.handle)));
    DisposeRecordBuffer(b);
    return p;
  }
  // Every stored record of the table, by number.
  Dump Stored() {
    Dump d;
    for (SInt32 n = 0; n < RecordSlotCount(people_); ++n) {
      Person p = Read(n);
      if (p.id != -1) d[n] = p;
    }
    return d;
  }

  SInt16 people_ = 0;
  void* blocks_[2] = {};
};

}  // namespace txntest
