/*
 * Tests naming, using, listing and clearing selections on tables made through the SelectionTest
 * fixture. Most tests set a selection with Select, name it, change the table's selection and then
 * use the name, so that what comes back can only stem from the named copy. Page files are looked
 * up on disk to show where a paged selection's records went. Setting running_ switches the running
 * process, which lets one test check which names another process can see.
 */
#include "engine/index/namedsel/NamedSelection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/index/selection/RecordBitmap.h"
#include "engine/index/selection/SelectionTestSupport.h"
#include "framework/system/ProgramNames.h"
#include "platform/Memory.h"

namespace {

// Builds a Pascal string: a length byte, then the characters with no terminator. The length must
// fit the byte, so at most 255 characters.
struct PName {
  Str255 bytes;
  explicit PName(const std::string& s) {
    bytes[0] = UInt8(s.size());
    std::memcpy(bytes + 1, s.data(), s.size());
  }
  // The pointer leads into this object, so a temporary PName serves for the one call it is written
  // in.
  operator ConstStringPtr() const { return bytes; }
};

class NamedSelectionTest : public SelectionTest {
 protected:
  // The lists are static and would carry entries into the next test, so both process numbers used
  // here and the shared list are emptied before the fixture's own teardown.
  void TearDown() override {
    DisposeProcessNamedSelections(1);
    DisposeProcessNamedSelections(2);
    DisposeSharedNamedSelections();
    SelectionTest::TearDown();
  }
  void Select(SInt16 t, std::vector<SInt32> records) {
    // A failed ASSERT in this helper leaves only the helper; the calling test goes on.
    ASSERT_EQ(SelectionFromList(t, records.data(), SInt32(records.size())), noErr);
  }
};

TEST_F(NamedSelectionTest, CopyAndCutKeepTheRecordsInOrder) {
  struct Case {
    const char* name;
    bool cut;
    SInt32 listLimit;  // small: the selection is paged
  } cases[] = {
      {"copy", false, 0}, {"cut", true, 0}, {"copy paged", false, 64}, {"cut paged", true, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SInt16 t = AddSlotsTable(500);
    SetSelectionListLimit(c.listLimit);
    std::vector<SInt32> records;
    // Gives 40 different numbers out of order: 0, 37, 74 and so on up to 481, then 18 for i = 14.
    // A result sorted on the way would therefore fail the comparison.
    for (SInt32 i = 0; i < 40; ++i) records.push_back((i * 37) % 500);
    Select(t, records);
    const PName name("kept");
    ASSERT_EQ(c.cut ? CutNamedSelection(name, t) : CopyNamedSelection(name, t), noErr);
    // A cut empties the table's selection; a copy leaves it.
    EXPECT_EQ(Selected(t), c.cut ? std::vector<SInt32>{} : records);
    ASSERT_NE(FindNamedSelection(name), nullptr);
    EXPECT_EQ(FindNamedSelection(name)->Count(), 40);
    // The table's page file is free for the table's next large selection.
    EXPECT_EQ(PageFileExists(t), !c.cut && c.listLimit > 0);
    // A different, short selection takes the table over, so the records compared below must come
    // from the name.
    Select(t, {1, 2, 3});
    EXPECT_EQ(UseNamedSelection(name), t);
    EXPECT_EQ(Selected(t), records);
    // After the use a paged selection has a page file under the table again, whether it was copied
    // back or moved back.
    EXPECT_EQ(PageFileExists(t), c.listLimit > 0);
    // A cut one is used up; a copy can be used again.
    EXPECT_EQ(FindNamedSelection(name) != nullptr, !c.cut);
    if (!c.cut) {
      // The second use shows that the first one copied the kept records instead of giving them
      // away.
      Select(t, {4});
      EXPECT_EQ(UseNamedSelection(name), t);
      EXPECT_EQ(Selected(t), records);
      EXPECT_EQ(ClearNamedSelection(name), noErr);
    }
    EXPECT_EQ(FindNamedSelection(name), nullptr);
    ASSERT_EQ(ClearSelection(t, 0), noErr);
  }
}

TEST_F(NamedSelectionTest, BitmapSelectionsAreKeptAsBitmaps) {
  SInt16 t = AddSlotsTable(100);
  Handle bits = NewHandle(0);
  EXPECT_EQ(SizeBitmapForTable(bits, t), noErr);
  SetAllBitmapBits(bits, t);
  ASSERT_EQ(SelectionFromBitmap(bits, t), noErr);
  // The test still disposes of the handle after the selection was made from it.
  DisposeHandle(bits);
  ASSERT_EQ(CopyNamedSelection(PName("all"), t), noErr);
  // A list selection comes between, so the bitmap flag checked below must be brought back by the
  // use.
  Select(t, {5});
  ASSERT_EQ(UseNamedSelection(PName("all")), t);
  EXPECT_TRUE(GetTableState(t)->selectionIsBitmap);
  EXPECT_EQ(SelectionCount(t), 100);
  // With all 100 bits set, position and record number agree, so the last position gives record 99.
  EXPECT_EQ(GetSelectedRecordNumber(99, t), 99);
}

TEST_F(NamedSelectionTest, MissingNamesAndLists) {
  SInt16 t = AddSlotsTable(100);
  ClearEngineError();
  EXPECT_EQ(UseNamedSelection(PName("none")), 0);
  EXPECT_EQ(EngineErrorCode(), kErrNoNamedSelection);
  EXPECT_EQ(ClearNamedSelection(PName("none")), kErrNoNamedSelection);
  EXPECT_EQ(platform::gProcessGlobals.languageError, kErrNoNamedSelection);
  EXPECT_EQ(GetNamedSelectionList(t, PName("none")), nullptr);
  EXPECT_EQ(platform::gProcessGlobals.lastFileError, kErrNoNamedSelection);
  Select(t, {9, 3, 7});
  Handle current = GetNamedSelectionList(t, PName(""));
  ASSERT_NE(current, nullptr);
  // Three records of 4 bytes each.
  ASSERT_EQ(GetHandleSize(current), 12);
  EXPECT_EQ(reinterpret_cast<SInt32*>(*current)[0], 9);
  DisposeHandle(current);
  // The vector is gone when this statement ends, so the kept records cannot depend on the caller's
  // array.
  ASSERT_EQ(StoreNamedSelection(PName("given"), t, std::vector<SInt32>{4, 1}.data(), 2), noErr);
  Handle given = GetNamedSelectionList(t, PName("given"));
  ASSERT_NE(given, nullptr);
  // The second number is still 1, so the given order 4, 1 was kept and not sorted.
  EXPECT_EQ(reinterpret_cast<SInt32*>(*given)[1], 1);
  DisposeHandle(given);
}

// Using a named selection brings back its sorted flag and its position, and
// makes the record there current (the first when the position kept is not
// inside the selection).
TEST_F(NamedSelectionTest, UseRestoresTheSortedFlagThePositionAndTheCurrentRecord) {
  const SInt16 t = AddTable(recordtest::SixFieldTable(0));
  // Six saved records get the numbers 0 to 5, which the selections below draw on.
  for (SInt32 i = 0; i < 6; ++i) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, t), noErr);
    ASSERT_EQ(SaveNewRecord(t), noErr);
  }
  UnloadCurrentRecord(t);
  const std::vector<SInt32> records = {4, 1, 5, 0};
  struct Case {
    const char* name;
    bool cut;
    bool sorted;
    SInt32 position;          // when named
    SInt32 expectedPosition;  // after the use
  } cases[] = {
      {"copy, sorted, at the third", false, true, 2, 2},
      {"cut, sorted, at the last", true, true, 3, 3},
      {"copy, unsorted, before the first", false, false, kNoMoreRecords, 0},
      {"cut, unsorted, after the last", true, false, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(t, records);
    TableState* s = GetTableState(t);
    s->selectionSorted = c.sorted ? 1 : 0;  // as a sort leaves it
    // The list has 4 records, so position 4 lies just past its end and the use must fall back to
    // 0.
    s->position = c.position;
    const PName name("kept");
    ASSERT_EQ(c.cut ? CutNamedSelection(name, t) : CopyNamedSelection(name, t), noErr);
    EXPECT_EQ(FindNamedSelection(name)->sorted, c.sorted ? 1 : 0);
    // Any other change of the selection leaves it unsorted.
    Select(t, {2, 3});
    EXPECT_EQ(s->selectionSorted, 0);
    // Record 3 is not in the named selection, so the use has to move to another record.
    ASSERT_EQ(GotoRecord(3, t), noErr);
    ASSERT_EQ(UseNamedSelection(name), t);
    EXPECT_EQ(Selected(t), records);
    EXPECT_EQ(s->selectionSorted, c.sorted ? 1 : 0);
    EXPECT_EQ(s->position, c.expectedPosition);
    // Position 2 stands for record 5, position 3 for record 0 and position 0 for record 4.
    EXPECT_EQ(s->currentRecord, records[size_t(c.expectedPosition)]);
    EXPECT_TRUE(s->loaded);
    if (!c.cut) {
      ASSERT_EQ(ClearNamedSelection(name), noErr);
    }
    // The next case starts without a current record left from this one.
    UnloadCurrentRecord(t);
  }
  // An empty named selection leaves no current record.
  ASSERT_EQ(ClearSelection(t, 0), noErr);
  ASSERT_EQ(CopyNamedSelection(PName("empty"), t), noErr);
  // A record is made current first, so the check below shows that using an empty selection unloads
  // it.
  ASSERT_EQ(GotoRecord(1, t), noErr);
  ASSERT_EQ(UseNamedSelection(PName("empty")), t);
  EXPECT_EQ(GetTableState(t)->currentRecord, kNoCurrentRecord);
  EXPECT_EQ(GetTableState(t)->position, kNoMoreRecords);
}

TEST_F(NamedSelectionTest, ScopeByNameAndProcessEnd) {
  SInt16 t = AddSlotsTable(100);
  SetSelectionListLimit(64);
  std::vector<SInt32> many;
  for (SInt32 i = 0; i < 50; ++i) many.push_back(i);
  Select(t, many);
  ASSERT_EQ(CutNamedSelection(PName("mine"), t), noErr);
  Select(t, {1, 2});
  ASSERT_EQ(CopyNamedSelection(PName("<>ours"), t), noErr);
  // Another process sees the shared one only.
  running_ = 2;
  EXPECT_EQ(FindNamedSelection(PName("mine")), nullptr);
  ASSERT_NE(FindNamedSelection(PName("<>ours")), nullptr);
  Str255 prefixed;
  // Copies the length byte and the single prefix character. The four letters follow, and the
  // length becomes 1 + 4 = 5, which is the name that "<>ours" is turned into.
  std::memcpy(prefixed, InterprocessNamePrefix(), 2);
  std::memcpy(prefixed + 2, "ours", 4);
  prefixed[0] = 5;
  EXPECT_EQ(FindNamedSelection(prefixed), FindNamedSelection(PName("<>ours")));
  running_ = 1;
  // The cut one's page file goes when its process ends.
  FSRef held;
  ASSERT_EQ(SelectionPageFileRef(t, 1, &held, 1), noErr);
  bool anyHeld = false;
  // The serial number the cut gave its page file is not known here, so the first 99 are tried.
  for (SInt32 serial = 1; serial < 100; ++serial) {
    ASSERT_EQ(SelectionPageFileRef(t, 1, &held, serial), noErr);
    if (FSRefExists(held) == noErr) anyHeld = true;
  }
  EXPECT_TRUE(anyHeld);
  DisposeProcessNamedSelections(1);
  for (SInt32 serial = 1; serial < 100; ++serial) {
    ASSERT_EQ(SelectionPageFileRef(t, 1, &held, serial), noErr);
    EXPECT_NE(FSRefExists(held), noErr) << serial;
  }
  // Ending process 1 leaves the shared list alone.
  EXPECT_NE(FindNamedSelection(PName("<>ours")), nullptr);
}

}  // namespace
