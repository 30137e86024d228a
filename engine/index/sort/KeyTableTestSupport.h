// A table with one field of every key type, filled with values that repeat
// often (so sorts have ties and queries match many records), for the sort,
// query and aggregate tests. Values are read back through the record
// layer's own calls, so the tests' reference results never share code with
// what they check. Header only: linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordHooks.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/namedsel/NamedSelection.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "engine/index/sets/NamedSet.h"
#include "engine/index/sort/RecordSorter.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Memory.h"

namespace keytest {

enum : SInt16 {
  kName = 1,  // alpha(12)
  kPrice,     // real
  kDay,       // date
  kActive,    // boolean
  kSmall,     // integer
  kCount,     // longint
  kAt,        // time
  kBig,       // 8-byte integer
  kNotes,     // text
  kPhoto,     // picture (no key)
};

inline std::unique_ptr<TableStructure> KeyTable() {
  auto t = std::make_unique<TableStructure>();
  t->AddField("Name", kFieldAlpha);
  t->Field(kName).SetAlphaLength(12);
  t->AddField("Price", kFieldReal);
  t->AddField("Day", kFieldDate);
  t->AddField("Active", kFieldBoolean);
  t->AddField("Small", kFieldInteger);
  t->AddField("Count", kFieldLongint);
  t->AddField("At", kFieldTime);
  t->AddField("Big", kFieldInteger64);
  t->AddField("Notes", kFieldText);
  t->AddField("Photo", kFieldPicture);
  return t;
}

inline void SetAlpha(FieldValue* v, const std::string& s) {
  v->alpha[0] = UInt8(s.size());
  std::memcpy(v->alpha + 1, s.data(), s.size());
}

// Names in Mac Roman with case and mark variants that the order folds.
inline const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = {
      "apple", "Apple", "banana", "b", "", "\x83mile", "emile", "zebra", "abc", "abd", "ab@x"};
  return names;
}

}  // namespace keytest

class KeyTableTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    FSRef folder = Ref("");
    folder.posixPath = dir_;
    SetSortWorkFolder(folder);
    ForgetIndexes();
    table_ = AddTable(keytest::KeyTable());
  }
  void TearDown() override {
    SetSortMemoryLimit(SInt64(128) << 20);
    engine_records::ResetForTests();
    ForgetIndexes();
    DisposeProcessNamedSets(1);
    DisposeProcessNamedSelections(1);
    SelectionTest::TearDown();
  }
  // The records of the table in a named set (a C string name), ascending.
  std::vector<SInt32> SetMembers(const char* name) {
    Str255 p;
    p[0] = UInt8(std::strlen(name));
    std::memcpy(p + 1, name, p[0]);
    std::vector<SInt32> out;
    for (SInt32 r = 0; r < RecordSlotCount(table_); ++r)
      if (IsRecordInNamedSet(p, r)) out.push_back(r);
    return out;
  }
  // Gives a field of the table an index that every save from now on keeps.
  SInt32 IndexField(SInt16 field) {
    SInt32 index = 0;
    EXPECT_EQ(AddIndexHeader(table_, {field}, S().Field(field).Type(), false, &index), noErr);
    FieldDescriptor d = S().Field(field);
    d.SetFlags(UInt8(d.Flags() | kFieldIndexed));
    d.SetIndexNumber(SInt16(index));
    InstallIndexUpkeep();
    return index;
  }
  const TableStructure& S() { return *OpenTableStructures().Structure(table_); }

  // Saves n records with values drawn from small ranges; answers their numbers.
  std::vector<SInt32> Fill(SInt32 n, unsigned seed = 5) {
    std::mt19937 rng(seed);
    std::vector<SInt32> numbers;
    const TableStructure& s = S();
    for (SInt32 i = 0; i < n; ++i) {
      EXPECT_EQ(GotoRecord(kNewCurrentRecord, table_), noErr);
      RecordBuffer& b = *GetTableState(table_)->record;
      FieldValue v;
      keytest::SetAlpha(&v, keytest::Names()[rng() % keytest::Names().size()]);
      EXPECT_EQ(SetRecordFieldValue(s, b, keytest::kName, v), noErr);
      static const double reals[] = {-2.5, 0, 1.25, 3, 1e10, -0.0};
      v.real = reals[rng() % 6];
      EXPECT_EQ(SetRecordFieldValue(s, b, keytest::kPrice, v), noErr);
      v.day = SInt16(rng() % 3), v.month = SInt16(rng() % 3), v.year = SInt16(1999 + rng() % 3);
      EXPECT_EQ(SetRecordFieldValue(s, b, keytest::kDay, v), noErr);
      v.word = SInt16(rng() % 2);
      EXPECT_EQ(SetRecordFieldValue(s, b, keytest::kActive, v), noErr);
      v.word = SInt16(SInt32(rng() % 7) - 3);
      EXPECT_EQ(SetRecordFieldValue(s, b, keytest::kSmall, v), noErr);
      v.longValue = SInt32(rng() % 11) - 5;
      EXPECT_EQ(SetRecordFieldValue(s, b, keytest::kCount, v), noErr);
      v.longValue = SInt32(rng() % 4) * 3600;
      EXPECT_EQ(SetRecordFieldValue(s, b, keytest::kAt, v), noErr);
      v.wide = (SInt64(rng() % 5) - 2) << 40;
      EXPECT_EQ(SetRecordFieldValue(s, b, keytest::kBig, v), noErr);
      static const char* const notes[] = {"", "note", "Note b", "zz"};
      const char* text = notes[rng() % 4];
      Handle h = NewHandle(Size(std::strlen(text)));
      std::memcpy(*h, text, std::strlen(text));
      v.handle = h;
      EXPECT_EQ(SetRecordFieldValue(s, b, keytest::kNotes, v), noErr);
      DisposeHandle(h);
      EXPECT_EQ(SaveNewRecord(table_), noErr);
      numbers.push_back(GetTableState(table_)->currentRecord);
    }
    UnloadCurrentRecord(table_);
    return numbers;
  }

  // A field's value of a stored record, through GotoRecord.
  FieldValue ValueOf(SInt32 record, SInt16 field) {
    FieldValue v;
    EXPECT_EQ(GotoRecord(record, table_, false, false), noErr);
    EXPECT_EQ(GetRecordFieldValue(S(), *GetTableState(table_)->record, field, &v), noErr);
    return v;
  }

  void SelectAll(const std::vector<SInt32>& records) {
    ASSERT_EQ(SelectionFromList(table_, records.data(), SInt32(records.size())), noErr);
  }

  SInt16 table_ = 0;
};
