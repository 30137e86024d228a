// Loading table structures at opening: subtables at any depth, form lists,
// the conversion mark, damaged and cyclic structures, and the relation
// targets worked out afresh at every opening.
#include "engine/structure/TableStructureLoading.h"

#include "engine/data/base/EngineErrorHooks.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/TableStructureTestSupport.h"

using namespace pseudorestest;
using namespace structtest;

namespace {

// Exercises the loaders against resource images written into a fresh pseudo-resource file for each
// test. The fixture opens the file, lowers the abort mark and stores form list 1; each test adds
// its own tables, loads them and inspects the result. The open table list and the abort mark are
// shared by the whole process, so both are reset around each test.
constexpr OSErr kNoSuchResource = -5;

class TableStructureLoadingTest : public PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    OpeningAbortMark() = false;
    // The table images here mostly name form list 1, and a table whose form list is missing does
    // not load.
    Add('TFQ7', 1, FormListImage(1));
  }
  void TearDown() override {
    // The list outlives the fixture, so tables left in it would still be there when the next test
    // starts.
    OpenTableStructures().Clear();
    OpeningAbortMark() = false;
    PseudoResTest::TearDown();
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    AddPseudoResource(NewHandleWith(bytes), type, id);
    ASSERT_EQ(PseudoResError(), noErr);
  }
};

TEST_F(TableStructureLoadingTest, SubtablesLoadAtEveryLevel) {
  // The seventh value of a field is its subtable id, so the chain runs from 10 to 11 to 12.
  Add('FIQ7', 10, TableImage({{"A", kFieldAlpha}, {"Lines", kFieldSubtable, 0, 0, 0, 0, 11}}, 1));
  Add('FIQ7', 11, TableImage({{"Parts", kFieldSubtable, 0, 0, 0, 0, 12}}, 1));
  Add('FIQ7', 12, TableImage({{"Serial", kFieldLongint}}, 1));
  std::unique_ptr<TableStructure> t;
  ASSERT_EQ(LoadTableStructure(&t, 10), noErr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->resourceId, 10);
  // Loading a single table does not number it; numbers come from Append.
  EXPECT_EQ(t->TableNumber(), 0);
  TableStructure* lines = t->Subtable(2);
  ASSERT_NE(lines, nullptr);
  TableStructure* parts = lines->Subtable(1);
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->Field(1).Name(), "Serial");
  // The stored id stays in the descriptor; the structure hangs beside it.
  EXPECT_EQ(t->Field(2).SubtableId(), 11);
  EXPECT_FALSE(OpeningAbortMark());
}

// FormListImage puts each block 50 bytes into its 270-byte entry, after a 6-byte head, and fills
// it with 0xEE after the first word. The blocks start at 56 and 326, and only the first has a zero
// word.
TEST_F(TableStructureLoadingTest, FormListBlocksAreSetOnce) {
  std::vector<UInt8> list = FormListImage(2, 0);
  Put16(list, 6 + 270 + 50, 1);  // the second entry's block is already set
  Add('TFQ7', 2, list);
  Add('FIQ7', 10, TableImage({{"A", kFieldAlpha}}, 2));
  std::unique_ptr<TableStructure> t;
  ASSERT_EQ(LoadTableStructure(&t, 10), noErr);
  std::vector<UInt8> expect = list;
  // Bytes 56 to 175 become zero and then take the mark, while the 0xEE bytes of the second block
  // must survive.
  std::fill(expect.begin() + 56, expect.begin() + 56 + 120, 0);
  Put16(expect, 56, 1);
  EXPECT_EQ(t->formList, expect);
}

TEST_F(TableStructureLoadingTest, ConvertedStructuresGetTheOptionWord) {
  Add('FIQ7', 10,
      TableImage({{"A", kFieldAlpha, 0, 0, 0, 0, 0, {}, 0xBFFF},
                  {"P", kFieldPicture, 0, 0, 0, 0, 0, {}, 0x9234},
                  {"N", kFieldInteger, 0, 0, 0, 0, 0, {}, 0x8001}},
                 1));
  std::unique_ptr<TableStructure> t;
  ASSERT_EQ(LoadTableStructure(&t, 10, true), noErr);
  EXPECT_EQ(t->Field(1).OptionWord(), 0x6000);  // 0x2000 kept
  EXPECT_EQ(t->Field(2).OptionWord(), 0x9234);  // pictures untouched
  EXPECT_EQ(t->Field(3).OptionWord(), 0x4000);
  // Loading the same resource again without the conversion gives the stored word back, which shows
  // the first load changed only its own copy.
  ASSERT_EQ(LoadTableStructure(&t, 10, false), noErr);
  EXPECT_EQ(t->Field(1).OptionWord(), 0xBFFF);
}

TEST_F(TableStructureLoadingTest, FailuresAreReportedAndAbortTheOpening) {
  struct Case {
    const char* what;
    SInt16 id;
    OSErr expect;
  };
  // 20 is its own subtable; 21 and 22 name each other; 23 names a missing
  // one; 24 is damaged; 25 names a missing form list.
  Add('FIQ7', 20, TableImage({{"Self", kFieldSubtable, 0, 0, 0, 0, 20}}, 1));
  Add('FIQ7', 21, TableImage({{"B", kFieldSubtable, 0, 0, 0, 0, 22}}, 1));
  Add('FIQ7', 22, TableImage({{"A", kFieldSubtable, 0, 0, 0, 0, 21}}, 1));
  Add('FIQ7', 23, TableImage({{"Gone", kFieldSubtable, 0, 0, 0, 0, 99}}, 1));
  std::vector<UInt8> damaged = TableImage({{"A", kFieldAlpha}}, 1);
  // The first descriptor starts at 30 and its type is 32 bytes in; 12 is a type that validation
  // refuses.
  damaged[30 + 32] = 12;
  Add('FIQ7', 24, damaged);
  Add('FIQ7', 25, TableImage({{"A", kFieldAlpha}}, 9));
  const Case cases[] = {
      {"self-nested subtable", 20, kErrDamagedTableStructure},
      {"two subtables naming each other", 21, kErrDamagedTableStructure},
      {"missing subtable", 23, kNoSuchResource},
      {"unknown field type", 24, kErrDamagedTableStructure},
      {"missing form list", 25, kNoSuchResource},
      {"missing table structure", 30, kNoSuchResource},
  };
  // A lambda without captures can use a static variable but not an ordinary local. Being static,
  // the list keeps its entries between cases and is cleared before each one.
  static std::vector<std::pair<SInt16, SInt16>> shown;
  ErrorMessageHooks().showErrorMessage = [](SInt16 kind, SInt16 code) {
    shown.emplace_back(kind, code);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mark stays up after a failure, so it is lowered here for the check below to say
    // something about this case.
    OpeningAbortMark() = false;
    shown.clear();
    // Starts with a table in place, so the null check proves that a failed load releases what the
    // caller held.
    std::unique_ptr<TableStructure> t = std::make_unique<TableStructure>();
    const OSErr err = LoadTableStructure(&t, c.id);
    EXPECT_EQ(err, c.expect);
    EXPECT_EQ(t, nullptr);
    EXPECT_TRUE(OpeningAbortMark());
    // The nested cases fail inside recursive calls, yet exactly one message of kind 3 may appear.
    EXPECT_EQ(shown, (std::vector<std::pair<SInt16, SInt16>>{{3, c.expect}})) << "shown once";
  }
  // Restores the default hooks so that later tests do not report into this test's list.
  ErrorMessageHooks() = EngineErrorHooks{};
}

TEST_F(TableStructureLoadingTest, TablesLoadInListOrderWithNamesAndNumbers) {
  Add('FIQ7', 40, TableImage({{"Id", kFieldLongint}}, 1));
  Add('FIQ7', 41, TableImage({{"Ref", kFieldLongint, 1, 1}}, 1));
  // The ids are in descending order on purpose: table 1 must be id 41, which shows that numbers
  // follow the list and not the ids.
  Add('PRQ7', 0, TableListImage({41, 40}));
  Add('WNQ7', 0, TableNamesImage({"Invoices", "Customers"}));
  ASSERT_EQ(LoadTableStructures(), noErr);
  TableStructureList& tables = OpenTableStructures();
  ASSERT_EQ(tables.Count(), 2);
  EXPECT_EQ(tables.Name(1), "Invoices");
  EXPECT_EQ(tables.Structure(1)->resourceId, 41);
  EXPECT_EQ(tables.Structure(2)->TableNumber(), 2);
  EXPECT_EQ(tables.LiveRecordCount(2), -1);
  EXPECT_EQ(tables.Record(2)->engineSetting0, 9000);
  EXPECT_EQ(tables.Record(3), nullptr);
  // Invoices' field 1 relates to table 1 field 1: itself.
  EXPECT_TRUE(tables.Structure(1)->Field(1).Flags2() & kFieldRelationTarget);
}

TEST_F(TableStructureLoadingTest, TablesKeepTheirListEntrysInvisibleByte) {
  Add('FIQ7', 40, TableImage({{"Id", kFieldLongint}}, 1));
  Add('FIQ7', 41, TableImage({{"Id", kFieldLongint}}, 1));
  // TableListImage writes 1 into this byte of every entry, so table 1 has to be cleared by hand to
  // count as visible.
  std::vector<UInt8> prefs = TableListImage({40, 41});
  prefs[TableListEntryOffset(1) + kTleListed] = 0;  // as CreateTable leaves it
  prefs[TableListEntryOffset(2) + kTleListed] = 1;
  Add('PRQ7', 0, prefs);
  // No 'WNQ7' 0 was added, so this also covers loading without names.
  ASSERT_EQ(LoadTableStructures(), noErr);
  TableStructureList& tables = OpenTableStructures();
  EXPECT_TRUE(tables.IsTableVisibleEntry(1));
  EXPECT_FALSE(tables.IsTableVisibleEntry(2));
  EXPECT_FALSE(tables.IsTableVisibleEntry(0));
  EXPECT_FALSE(tables.IsTableVisibleEntry(3));
  // An image too short for the entry's byte marks nothing.
  EXPECT_FALSE(TableListEntryInvisible(prefs.data(), TableListEntryOffset(2) + kTleListed, 2));
  EXPECT_TRUE(TableListEntryInvisible(prefs.data(), SInt64(prefs.size()), 2));
}

TEST_F(TableStructureLoadingTest, TableListMustBeWhole) {
  std::vector<UInt8> prefs = TableListImage({40});
  // Three entries need 64 + 14 x 4 = 120 bytes, and the image has 92.
  Put16(prefs, 0, 3);  // claims three tables in room for one
  Add('PRQ7', 0, prefs);
  EXPECT_EQ(LoadTableStructures(), kErrDamagedTableStructure);
  EXPECT_TRUE(OpeningAbortMark());
  // The refused count must leave the list empty, not filled with the one entry that would have
  // fitted.
  EXPECT_EQ(OpenTableStructures().Count(), 0);
}

TEST_F(TableStructureLoadingTest, RelationTargetsAreWorkedOutAfresh) {
  // Table 1 relates field 1 to table 3 field 2 (with the option), and field
  // 2 through table 3's subtable field 3 to that subtable's field 1; table
  // 2's field 1 carries a stale target bit; field 3 points beyond table 3.
  Add('FIQ7', 1,
      TableImage({{"ToC", kFieldLongint, 3, 2, 0, kFieldRelationOption},
                  {"ToSub", kFieldLongint, 3, 1, 0, 0, 0, {3}},
                  {"Nowhere", kFieldLongint, 3, 9}},
                 1));
  Add('FIQ7', 2, TableImage({{"Stale", kFieldAlpha, 0, 0, 0, kFieldRelationTarget}}, 1));
  Add('FIQ7', 3,
      TableImage({{"A", kFieldAlpha},
                  {"Code", kFieldLongint, 0, 0, kFieldTargetOptionB},
                  {"Sub", kFieldSubtable, 0, 0, 0, 0, 4}},
                 1));
  Add('FIQ7', 4, TableImage({{"Line", kFieldInteger}}, 1));
  Add('PRQ7', 0, TableListImage({1, 2, 3}));
  // The second opening reads the same resources again, stale bit included, and must arrive at the
  // same marks.
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_EQ(LoadTableStructures(), noErr);
    TableStructureList& tables = OpenTableStructures();
    // The descriptor is a view of the structure's bytes, so the same variable shows what the
    // second pass below did.
    const FieldDescriptor code = tables.Structure(3)->Field(2);
    EXPECT_TRUE(code.Flags2() & kFieldRelationTarget);
    // The stored byte held only option B, so after the relation with the option it must hold only
    // option A.
    EXPECT_EQ(code.Flags(), kFieldTargetOptionA);
    // The second relation names table 3 and field 1 but has a path, so the mark belongs to field 1
    // of the subtable and not to this field.
    EXPECT_FALSE(tables.Structure(3)->Field(1).Flags2() & kFieldRelationTarget);
    EXPECT_TRUE(tables.Structure(3)->Subtable(3)->Field(1).Flags2() & kFieldRelationTarget);
    EXPECT_FALSE(tables.Structure(2)->Field(1).Flags2() & kFieldRelationTarget);
    // A second pass over the loaded structures gives the same bits.
    PrepareTableStructures(tables);
    EXPECT_TRUE(code.Flags2() & kFieldRelationTarget);
    EXPECT_FALSE(tables.Structure(2)->Field(1).Flags2() & kFieldRelationTarget);
  }
}

}  // namespace
