/*
 * Checks selecting, indexing and copying of table form references against a small in-memory form
 * list. The fixture binds a reference to a descriptor for table 4 whose list holds ids 11, 22 and
 * 33. Selecting a position stores a form id, name and counter in the reference; the index is found
 * later by looking that id up in the list the descriptor then holds. Tests can therefore shrink or
 * replace the list behind a bound reference.
 */
#include "language/core/TableFormRefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Endian.h"
#include "platform/FixedMath.h"
#include "platform/Memory.h"

namespace language {
namespace {

// A form list of (id, name) entries in its stored layout.
Handle MakeFormList(const std::vector<SInt16>& ids) {
  Handle h = NewHandleClear(kFormListHeaderSize + SInt32(ids.size()) * kFormListEntrySize);
  platform::WriteBE16(*h, UInt16(ids.size()));
  for (size_t i = 0; i < ids.size(); i++) {
    UInt8* entry = reinterpret_cast<UInt8*>(*h) + kFormListHeaderSize + i * kFormListEntrySize;
    entry[0] = 1;
    entry[1] = UInt8('A' + i);
    // The id sits at offset 32 of an entry, big-endian, after the Pascal name. The second entry of
    // the fixture's list is the name "B" with id 22.
    platform::WriteBE16(entry + 32, UInt16(ids[i]));
  }
  return h;
}

class TableFormRefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    descriptor_.table = 4;
    descriptor_.formList = MakeFormList({11, 22, 33});
    InitTableFormRef(&ref_, &descriptor_);
  }
  // Frees whatever list the descriptor holds by then, so a test that replaces the list disposes of
  // the old one itself.
  void TearDown() override { DisposeHandle(descriptor_.formList); }

  TableFormDescriptor descriptor_;
  TableFormRef ref_;
};

TEST_F(TableFormRefsTest, SelectingAPositionPicksItsFormAndAlwaysBumpsTheCounter) {
  struct Case {
    const char* what;
    SInt16 position;
    SInt16 formId;
    SInt16 index;
  };
  const Case cases[] = {
      {"first", 1, 11, 1},      {"second", 2, 22, 2},     {"beyond the list", 9, 33, 3},
      {"minus one", -1, 33, 3}, {"zero clears", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectTableFormByIndex(&ref_, 2, nullptr);  // start elsewhere
    // Read after the first selection, so exactly one bump is measured. The case "second" selects
    // the form already chosen and still has to move the counter.
    const SInt32 counter = ref_.counter;
    SelectTableFormByIndex(&ref_, c.position, reinterpret_cast<ConstStr255Param>("\x04Main"));
    EXPECT_EQ(ref_.counter, counter + 1);
    EXPECT_EQ(ref_.formId, c.formId);
    EXPECT_EQ(GetTableFormIndex(&ref_), c.index);
    // The name is the one given, never the list's; cleared with the form.
    EXPECT_EQ(ref_.name[0], c.formId != 0 ? 4 : 0);
  }
}

TEST_F(TableFormRefsTest, AnEmptyListOrNoTableLeavesNoForm) {
  SetHandleSize(descriptor_.formList, kFormListHeaderSize);
  std::memset(*descriptor_.formList, 0, kFormListHeaderSize);
  ref_.formId = 22;
  SelectTableFormByIndex(&ref_, 1, nullptr);
  EXPECT_EQ(ref_.formId, 0);

  // Without a table the form stays as it was, but the counter still moves.
  TableFormRef unbound;
  unbound.formId = 5;
  SelectTableFormByIndex(&unbound, 1, nullptr);
  EXPECT_EQ(unbound.formId, 5);
  EXPECT_EQ(unbound.counter, 1);
  EXPECT_EQ(GetTableFormIndex(&unbound), 0);
}

TEST_F(TableFormRefsTest, AFormDeletedFromTheListHasNoIndex) {
  SelectTableFormByIndex(&ref_, 3, nullptr);
  ASSERT_EQ(GetTableFormIndex(&ref_), 3);
  DisposeHandle(descriptor_.formList);
  descriptor_.formList = MakeFormList({11, 22});
  EXPECT_EQ(GetTableFormIndex(&ref_), 0);
}

TEST_F(TableFormRefsTest, ACopyGetsAFreshCounterFromTheSeededGenerator) {
  SelectTableFormByIndex(&ref_, 2, reinterpret_cast<ConstStr255Param>("\x02Io"));
  ref_.counter = 77;
  randSeed = 12345;
  TableFormRef first;
  CopyTableFormRef(&first, &ref_);
  TableFormRef second;
  CopyTableFormRef(&second, &ref_);
  EXPECT_EQ(first.formId, 22);
  EXPECT_EQ(first.descriptor, &descriptor_);
  EXPECT_EQ(std::memcmp(first.name, ref_.name, sizeof first.name), 0);
  EXPECT_NE(first.counter, 77);
  EXPECT_NE(first.counter, second.counter);
  // No bit above the low 30 may be set, which also rules out a negative counter.
  EXPECT_EQ(first.counter & ~0x3FFFFFFF, 0);
  // The same seed gives the same counter.
  randSeed = 12345;
  TableFormRef again;
  CopyTableFormRef(&again, &ref_);
  EXPECT_EQ(again.counter, first.counter);
}

}  // namespace
}  // namespace language
