/*
 * Exercises relation modes, display names and record registrations against a small two-table
 * structure. The fixture installs the structures, a block of table states and a process-number
 * hook, and removes them after each test. The relation tests change modes through the setters and
 * read the result back through the queries. The naming and registration tests use the same tables
 * or plain numbers, and the lock test switches the running process by changing one variable.
 */
#include "engine/data/records/RelationModes.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/CurrentRecord.h"
#include "engine/data/records/DisplayNames.h"
#include "engine/data/records/RecordRegistrations.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/TableStructureList.h"
#include "platform/ProcessGlobals.h"

namespace {

// The process number reported through the yield hook. A test that changes it must put it back,
// since the fixture does not.
SInt16 gRunning = 1;
SInt16 Running() { return gRunning; }

// Table 1: field 1 relates to table 2 field 1 (structure: many-to-one
// automatic), field 2 relates with no automatic bit, field 3 is a picture
// with relation numbers, field 4 has no relation. Table 2: one field.
class RelationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto one = std::make_unique<TableStructure>();
    one->AddField("Link", kFieldLongint);
    one->AddField("Plain", kFieldLongint);
    one->AddField("Pic", kFieldPicture);
    one->AddField("None", kFieldLongint);
    for (SInt16 f : {1, 2, 3}) {
      one->Field(f).SetRelatedTable(2);
      one->Field(f).SetRelatedField(1);
    }
    // Only field 1 gets an automatic bit, so any other automatic answer must come from a mode or
    // the process-wide flag.
    one->Field(1).SetFlags2(kRelationManyToOneAutomatic);
    auto two = std::make_unique<TableStructure>();
    two->AddField("Id", kFieldLongint);
    OpenTableStructures().Append(std::move(one), "Lines");
    OpenTableStructures().Append(std::move(two), "Orders");
    block_ = MakeTableContexts(nullptr, 0);
    platform::gProcessGlobals.tableContexts = block_;
    YieldHooks().processNumber = Running;
  }
  void TearDown() override {
    // The global pointer is cleared before the block is freed, so it never refers to released
    // memory.
    platform::gProcessGlobals.tableContexts = nullptr;
    FreeTableContexts(block_);
    OpenTableStructures().Clear();
    ClearDisplayNameRegistrations();
    engine_base::ResetForTests();
  }
  const TableStructure& S(SInt16 t) { return *OpenTableStructures().Structure(t); }
  void* block_ = nullptr;
};

// The rows run in order against one state, and later rows depend on earlier ones. Passing 2 stores
// manual and hides the structure's bit; passing 1 then stores 0 and the bit shows again. The "0
// leaves both" row still sees one-to-many automatic because the row before it set that.
TEST_F(RelationTest, ModesOverrideTheStructure) {
  struct Case {
    const char* what;
    SInt16 field, manyToOneMode, oneToManyMode;  // 0 leaves the mode as it is
    bool set, manyToOne, oneToMany;
  };
  const Case cases[] = {
      {"structure says automatic", 1, 0, 0, true, true, false},
      {"manual overrides the structure", 1, 2, 0, true, false, false},
      {"back to the structure", 1, 1, 0, true, true, false},
      {"one-to-many automatic", 1, 0, 3, true, true, true},
      {"0 leaves both", 1, 0, 0, true, true, true},
      {"plain field made automatic", 2, 3, 0, true, true, false},
      {"picture has no relation", 3, 3, 3, false, false, false},
      {"no related table", 4, 3, 3, false, false, false},
      {"field out of range", 9, 3, 3, false, false, false},
  };
  TableState& lines = *GetTableState(1);
  for (const Case& c : cases) {
    EXPECT_EQ(SetFieldRelationModes(lines, c.field, c.manyToOneMode, c.oneToManyMode), c.set)
        << c.what;
    EXPECT_EQ(IsManyToOneAutomatic(S(1), c.field), c.manyToOne) << c.what;
    EXPECT_EQ(IsOneToManyAutomatic(S(1), c.field), c.oneToMany) << c.what;
    EXPECT_EQ(IsRelationAutomatic(1, c.field), c.manyToOne || c.oneToMany) << c.what;
  }
}

TEST_F(RelationTest, RelatedFieldMarkAndProcessWideFlags) {
  TableState& lines = *GetTableState(1);
  TableState& orders = *GetTableState(2);
  // Passing 3 stores automatic for one-to-many, which also creates the mode entry in the related
  // table's state and marks it 2. Passing 2 afterwards is a change to manual, so the mark drops to
  // 0.
  ASSERT_TRUE(SetFieldRelationModes(lines, 1, 0, 3));
  ASSERT_FALSE(orders.relationModes.empty());
  EXPECT_EQ(orders.relationModes[0].relatedMark, 2);
  ASSERT_TRUE(SetFieldRelationModes(lines, 1, 0, 2));
  EXPECT_EQ(orders.relationModes[0].relatedMark, 0);

  // Fields 1 and 2 accept the modes while the picture and the unrelated field refuse them; one
  // success is enough for true.
  EXPECT_TRUE(SetTableRelationModes(lines, 2, 2));
  EXPECT_FALSE(IsManyToOneAutomatic(S(1), 1));
  EXPECT_FALSE(IsManyToOneAutomatic(S(1), 2));
  // Field 1 was just made manual, so a true answer can only come from this flag. It is switched
  // off again at the end of the test.
  GetEngineProcessGlobals().allManyToOneAutomatic = true;
  EXPECT_TRUE(IsManyToOneAutomatic(S(1), 1)) << "the process-wide flag wins";
  EXPECT_FALSE(IsManyToOneAutomatic(S(1), 4)) << "but only for relation fields";
  GetEngineProcessGlobals().allManyToOneAutomatic = false;
}

TEST_F(RelationTest, DisplayNamesFallBackToTheStructure) {
  EXPECT_EQ(GetTableDisplayName(S(1), 0), "Lines");
  EXPECT_EQ(GetFieldDisplayName(S(1), 2, 0), "Plain");
  DisplayNameRegistration* r = FindOrAddDisplayNameRegistration(S(1), 1);
  ASSERT_NE(r, nullptr);
  // A new registration starts with a field count of -1, before any field names are given.
  EXPECT_EQ(r->fieldCount, -1);
  EXPECT_EQ(FindOrAddDisplayNameRegistration(S(1), 1), r) << "found, not added twice";
  r->name = "Order lines";
  r->fields = {{2, "Amount"}};
  r->fieldCount = 1;
  struct Case {
    SInt16 list, field;
    const char* table;
    const char* name;
  };
  // List 1 holds the registration, which names only field 2, so field 1 falls back to its
  // structure name "Link" and field 7, beyond the structure, gives an empty name. Lists 0 and 2
  // have no registration for this table and show the structure's names.
  const Case cases[] = {{1, 2, "Order lines", "Amount"},
                        {1, 1, "Order lines", "Link"},
                        {0, 2, "Lines", "Plain"},
                        {1, 7, "Order lines", ""},
                        {2, 2, "Lines", "Plain"}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetTableDisplayName(S(1), c.list), c.table) << c.list << " " << c.field;
    EXPECT_EQ(GetFieldDisplayName(S(1), c.field, c.list), c.name) << c.list << " " << c.field;
  }
  DisplayNameRegistration* other = FindOrAddDisplayNameRegistration(S(2), 1);
  // Compaction keeps marked registrations and clears their mark, so surviving another pass would
  // take a new mark. The kept entry must also stay at the same address.
  other->marked = true;
  CompactDisplayNameRegistrations(1);
  EXPECT_EQ(FindTableRegistration(S(1), 1), nullptr) << "unmarked: dropped";
  ASSERT_EQ(FindTableRegistration(S(2), 1), other);
  EXPECT_FALSE(other->marked);
}

TEST_F(RelationTest, DisplayNameLockBelongsToItsHolder) {
  // Locking twice as process 1 nests, so two unlocks by that process are needed before the owner
  // returns to 0, meaning nobody.
  LockDisplayNames();
  LockDisplayNames();
  EXPECT_EQ(DisplayNamesLockOwner(), 1);
  gRunning = 2;
  // An unlock by a process that is not the holder hands back the error passed in and leaves the
  // lock as it was.
  EXPECT_EQ(UnlockDisplayNames(-5), -5);
  EXPECT_EQ(DisplayNamesLockOwner(), 1) << "another process cannot release it";
  gRunning = 1;
  EXPECT_EQ(UnlockDisplayNames(0), noErr);
  EXPECT_EQ(DisplayNamesLockOwner(), 1) << "nested";
  EXPECT_EQ(UnlockDisplayNames(0), noErr);
  EXPECT_EQ(DisplayNamesLockOwner(), 0);
}

TEST_F(RelationTest, RecordRegistrationsDropByProcess) {
  AddRecordRegistration(1, 3, 10);
  AddRecordRegistration(1, 4, 11);
  AddRecordRegistration(2, 3, 12);
  // Zero is refused as the first number when adding, which leaves it free to mean "any" when
  // dropping.
  EXPECT_FALSE(AddRecordRegistration(0, 3, 1));
  DropRecordRegistrations(1, 3);
  EXPECT_EQ(CountRecordRegistrations(1), 1);
  EXPECT_EQ(CountRecordRegistrations(2), 1);
  // With 0 first, only the second number is matched: this removes the entry added as 2, 3 while 1,
  // 4 stays until the next drop.
  DropRecordRegistrations(0, 3);
  EXPECT_EQ(CountRecordRegistrations(2), 0);
  DropRecordRegistrations(0, 4);
  EXPECT_EQ(CountRecordRegistrations(1), 0);
}

}  // namespace
