// Whether the index keys still match the sort order and comparison mode,
// and which missing indexes get queued for building.
#include "engine/structure/Reindexing.h"

#include <gtest/gtest.h>

#include "engine/data/DataFile.h"
#include "engine/structure/TableStructureTestSupport.h"
#include "platform/Endian.h"

using namespace structtest;

namespace {

class ReindexingTest : public ::testing::Test {
 protected:
  // The hooks, both flags and the header block are global, so what one test leaves behind would
  // decide the outcome of the next.
  void TearDown() override {
    StructureIndexServices() = IndexServices{};
    ComparisonModeChanged() = false;
    StructureConvertedFromTyped() = false;
    engine_data::DataFileForTests().tableHeaders.clear();
  }
};

TEST_F(ReindexingTest, SortOrderChangeDecidesTheKeys) {
  // One opening: the state the check finds, the answer waiting in the hook, and the result, the
  // stored id and the asking expected afterwards.
  struct Case {
    const char* what;
    SInt16 current, stored;
    bool fixed, comparisonChanged, structureConverted, dataConverted;
    SInt16 indexCount;
    int asked;  // -1: no one to ask; else the answer
    SInt16 expect;
    SInt16 storedAfter;
    bool askedExpected;
  };
  // Where no question is due, the waiting answer mostly differs from the expected result, so
  // asking by mistake would show. "Converted data file" would be answered 1, refuse, yet 2,
  // rebuild, is expected. The stored id moves from 3 to 4 only when the keys are kept despite a
  // change.
  const Case cases[] = {
      {"same sort order", 3, 3, false, false, false, false, 2, 2, kReindexKeepKeys, 3, false},
      {"no index: silently recorded", 4, 3, false, false, false, false, 0, 2, kReindexKeepKeys, 4,
       false},
      {"converted data file", 4, 3, false, false, false, true, 2, 1, kReindexRebuild, 3, false},
      {"converted structure", 4, 3, false, false, true, false, 2, 1, kReindexRebuild, 3, false},
      {"accepted", 4, 3, false, false, false, false, 2, kReindexRebuild, kReindexRebuild, 3, true},
      {"cancelled", 4, 3, false, false, false, false, 2, kReindexRefuse, kReindexRefuse, 3, true},
      {"option key: keys kept", 4, 3, false, false, false, false, 2, kReindexKeepKeys,
       kReindexKeepKeys, 4, true},
      {"headless: refused", 4, 3, false, false, false, false, 2, -1, kReindexRefuse, 3, false},
      {"fixed sort order ignores a change", 4, 3, true, false, false, false, 2, 2, kReindexKeepKeys,
       3, false},
      {"fixed sort order, comparison changed", 3, 3, true, true, false, false, 2, kReindexRebuild,
       kReindexRebuild, 3, true},
  };
  // The case running and whether it was asked, for the hooks (plain functions).
  static const Case* running;
  // Static, because a lambda that captures nothing can still use it, and only such a lambda
  // converts to the hook's function pointer.
  static bool asked;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    running = &c;
    // The block must be at least as long as its head, or the check would answer "keep" before
    // looking at anything.
    engine_data::DataFileForTests().tableHeaders.assign(42, 0);
    Put16(engine_data::DataFileForTests().tableHeaders, 12, c.stored);
    Put16(engine_data::DataFileForTests().tableHeaders, 6, c.indexCount);
    ComparisonModeChanged() = c.comparisonChanged;
    StructureConvertedFromTyped() = c.structureConverted;
    IndexServices& s = StructureIndexServices();
    // Back to the defaults for each case, so that the one with -1 really finds no question hook
    // and not the one from the case before.
    s = IndexServices{};
    s.currentSortOrder = [] { return running->current; };
    s.sortOrderFixed = [] { return running->fixed; };
    asked = false;
    if (c.asked >= 0)
      s.askReindex = [] {
        asked = true;
        return ReindexAnswer(running->asked);
      };
    EXPECT_EQ(CheckSortOrderChange(c.dataConverted), c.expect);
    EXPECT_EQ(asked, c.askedExpected);
    EXPECT_EQ(platform::ReadBE16(DataFile().tableHeaders.data() + 12), UInt16(c.storedAfter));
  }
}

TEST_F(ReindexingTest, OnlyIndexableMissingFieldsAreQueued) {
  // Every type, indexed and missing; a subtable with one such field.
  std::vector<FieldSpec> fields;
  // These become fields 1 to 12. Types 2, 3, 10 and 30, at fields 3, 4, 9 and 12, cannot be
  // indexed and must be missing from the result although their flags ask for a build.
  const UInt8 types[] = {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 25, 30};
  for (UInt8 t : types) fields.push_back({"f", t, 0, 0, kFieldIndexed | kFieldIndexMissing});
  // Fields 13 and 14 each carry just one of the two flags, and a build needs both.
  fields.push_back({"indexed, not missing", kFieldLongint, 0, 0, kFieldIndexed});
  fields.push_back({"missing, not indexed", kFieldLongint, 0, 0, kFieldIndexMissing});
  fields.push_back({"sub", kFieldSubtable, 0, 0, 0, 0, 3});
  TableStructure table(TableImage(fields, 1));
  // Field 15 is the subtable. Only its second field is due a build, so the walk must go down one
  // level and give {15, 2}.
  table.SetSubtable(15, std::make_unique<TableStructure>(
                            TableImage({{"a", kFieldText}, {"b", kFieldTime, 0, 0, 0x82}}, 1)));
  static std::vector<std::vector<SInt16>> built;
  // The list is static for the hook's sake and would otherwise keep its entries when the test is
  // repeated in one process.
  built.clear();
  StructureIndexServices().queueIndexBuild = [](SInt16 t, const std::vector<SInt16>& p) {
    // Builds inside the subtable also carry the outer table's number.
    EXPECT_EQ(t, 4);
    built.push_back(p);
  };
  std::vector<SInt16> path;
  QueueMissingIndexBuilds(4, table, &path);
  // Every field number pushed during the walk has been popped again.
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(built,
            (std::vector<std::vector<SInt16>>{{1}, {2}, {5}, {6}, {7}, {8}, {10}, {11}, {15, 2}}));
}

}  // namespace
