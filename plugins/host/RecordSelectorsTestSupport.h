// Test support of the record, field and image selectors: a real data file
// with one table of every field type ("People", a subtable of lines with
// notes below it) holding five stored records, and a language process
// running. Header only: linked into tests alone.
//
// Record n (0 to 4): name "P<n>", real n + 0.5, date 1.1.(2000 + n), boolean
// n odd, integer n, longint 10n, time 60n, 8-byte integer (n << 32) + n.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/RecordMarkingServices.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/TableState.h"
#include "engine/index/selection/Selection.h"
#include "engine/structure/TableStructure.h"
#include "engine/structure/TableStructureList.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/RecordDeletion.h"
#include "plugins/host/HostEntryPoint.h"

namespace plugins::test {

class HostRecordFixture : public language::commands::test::EngineCommandFixture {
 protected:
  static constexpr SInt32 kPeople = 5;

  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    language::InstallRecordDeletion();
    people_ = AppendTestTable(recordtest::EveryTypeTable(0), "People");
    // Marking a whole record walks the engine's buffers, as the application
    // connects them: the field array is the structure itself.
    InstallRecordMarkingServices();
    for (SInt32 n = 0; n < kPeople; ++n) AddPerson(n);
    Select(0);
  }
  void TearDown() override {
    HostEntryHooks().guardedSection = nullptr;
    RecordLayerHooks().relatedRecords = nullptr;
    RemoveRecordMarkingServices();
    StopEngineAndLanguage();
  }

  // Calls the entry point as a plug-in does (or negated, as the program's
  // own callers do); answers the error word.
  SInt16 Call(SInt32 selector, HostParamBlock& block) {
    HostEntryPoint(selector, &block);
    return block.error;
  }

  TableState& People() { return *GetTableState(people_); }
  const TableStructure& Structure() { return *OpenTableStructures().Structure(people_); }

  // The selection becomes records 0 to n - 1, at position 0, none current.
  void Select(SInt32 n) {
    UnloadCurrentRecord(people_);
    std::vector<SInt32> records;
    for (SInt32 r = 0; r < n; ++r) records.push_back(r);
    ASSERT_EQ(SelectionFromList(people_, records.data(), n), noErr);
    People().position = 0;
  }
  std::vector<SInt32> Selected() {
    std::vector<SInt32> out;
    for (SInt32 i = 0; i < SelectionCount(people_); ++i)
      out.push_back(GetSelectedRecordNumber(i, people_));
    return out;
  }

  void SetField(SInt16 field, const FieldValue& v) {
    ASSERT_TRUE(People().record != nullptr);
    ASSERT_EQ(SetRecordFieldValue(Structure(), *People().record, field, v), noErr);
  }
  void SetLongint(SInt32 value) {
    FieldValue v;
    v.longValue = value;
    SetField(recordtest::kLongint, v);
  }

  static std::vector<UInt8> Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const UInt8*>(p);
    return std::vector<UInt8>(b, b + n);
  }
  static void SetLineWord(HostLine& line, size_t offset, SInt16 value) {
    std::memcpy(line.bytes + offset, &value, sizeof value);
  }

  SInt16 people_ = 0;

 private:
  void AddPerson(SInt32 n) {
    using namespace recordtest;
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    FieldValue v;
    const std::string name = "P" + std::to_string(n);
    v.alpha[0] = UInt8(name.size());
    std::memcpy(v.alpha + 1, name.data(), name.size());
    v.real = n + 0.5;
    v.day = 1;
    v.month = 1;
    v.year = SInt16(2000 + n);
    for (SInt16 field : {kAlpha, kReal, kDate}) SetField(field, v);
    v.word = n % 2;
    SetField(kBoolean, v);
    v.word = SInt16(n);
    SetField(kInteger, v);
    v.longValue = 10 * n;
    SetField(kLongint, v);
    v.longValue = 60 * n;
    SetField(kTime, v);
    v.wide = (SInt64(n) << 32) + n;
    SetField(kWide, v);
    ASSERT_EQ(SaveNewRecord(people_), noErr);
    UnloadCurrentRecord(people_);
  }
};

}  // namespace plugins::test
