// The data file's tables following the structure: table headers added with
// their own zeroed index blocks, index headers re-attached to the fields
// they belong to or queued for deletion, missing indexes queued for
// building, and tables added to the open structure.
#include "engine/structure/DataFileTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/data/DataFileTestSupport.h"
#include "engine/data/TableGlobals.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureLoading.h"
#include "engine/structure/TableStructureTestSupport.h"
#include "platform/Endian.h"

using namespace structtest;

namespace {

using Path = std::vector<SInt16>;

// Records what the index layer was asked to do.
struct IndexQueue {
  std::vector<SInt32> deleted;
  // Each entry is a table number and a field path, so {1, {4, 1}} asks for the index on field 1 of
  // the subtable in field 4 of table 1.
  std::vector<std::pair<SInt16, Path>> built;
  // The service hooks are plain function pointers and their lambdas capture nothing, so they find
  // this object through the static pointer. Install has to follow any reset of
  // StructureIndexServices, which would replace these hooks.
  void Install() {
    current = this;
    IndexServices& s = StructureIndexServices();
    s.queueIndexDeletion = [](SInt32 i) { current->deleted.push_back(i); };
    s.queueIndexBuild = [](SInt16 t, const Path& p) { current->built.push_back({t, p}); };
  }
  // The queue installed, for the hooks (plain functions).
  static inline IndexQueue* current = nullptr;
};

// A 44-byte index header: kind, table, first field, then the rest of the path.
std::vector<UInt8> IndexHeaderImage(UInt8 kind, SInt16 table, Path path) {
  std::vector<UInt8> b(44, 0);
  b[12] = kind;
  Put16(b, 30, table);
  Put16(b, 28, path.empty() ? 0 : path[0]);
  // The depth leaves out the first number, which has its own word at +28. The path {4, 1} is
  // stored as field 4, depth 1 and the word 1 at +34; an empty path gives field 0 and depth 0.
  Put16(b, 32, SInt16(path.empty() ? 0 : path.size() - 1));
  for (size_t i = 1; i < path.size(); ++i) Put16(b, 34 + 2 * (i - 1), path[i]);
  return b;
}

class DataFileTablesTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    // The services are shared by the whole process, so they go back to their defaults before the
    // recording hooks are put in.
    StructureIndexServices() = IndexServices{};
    queue_.Install();
  }
  void TearDown() override {
    // The list of open structures outlives a test; tables left in it would raise the count the
    // next match compares with the data file's headers.
    OpenTableStructures().Clear();
    StructureIndexServices() = IndexServices{};
    DataFileTest::TearDown();
  }
  // Adds structures in memory only, so the data file falls behind until MatchDataFileToStructure
  // runs. The single field is not indexed, so these tables ask for no index builds.
  static void AddTables(SInt32 count) {
    for (SInt32 t = 0; t < count; ++t)
      OpenTableStructures().Append(
          std::make_unique<TableStructure>(TableImage({{"Id", kFieldLongint}}, 1)), "T");
  }
  IndexQueue queue_;
};

// Matches twice, for three tables and then for two more after a reopening, so the second match has
// to copy existing headers into a larger block as well as add new ones.
TEST_F(DataFileTablesTest, MissingTableHeadersAreAddedWithZeroedIndexBlocks) {
  ASSERT_EQ(FormatOne(), noErr);
  AddTables(3);
  StructureIndexServices().currentSortOrder = [] { return SInt16(7); };
  ASSERT_EQ(MatchDataFileToStructure(false), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  // Whatever lies past the file's end must not show through a new block.
  std::vector<UInt8> f = FileBytes("Base.Q7D");
  // Adds 53248 bytes of 0xA5. The second match needs two index blocks of 16384 bytes and a header
  // block of 202, so space taken past the old end falls in this pattern, and a block that was
  // allocated but not written would read back as 0xA5.
  f.resize(f.size() + 3 * 16384 + 4096, 0xA5);
  PutFileBytes("Base.Q7D", f);

  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  ASSERT_EQ(DataTableCount(), 3);
  // The three structures from before are still in the list, so these two bring it to five, and the
  // match adds headers until the file's count is five too.
  AddTables(2);
  ASSERT_EQ(MatchDataFileToStructure(false), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);

  // Opening the file again makes the checks below read what was committed, not what the match left
  // in memory.
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  ASSERT_EQ(DataTableCount(), 5);
  EXPECT_EQ(platform::ReadBE16(DataFile().tableHeaders.data() + 12), 7);
  std::set<SInt32> blocks;
  for (SInt16 t = 1; t <= 5; ++t) {
    SCOPED_TRACE(t);
    // The block has a 42-byte head and then 32 bytes per table: table 1 starts at 42 and table 5
    // at 42 + 32 * 4 = 170.
    const UInt8* e = DataFile().tableHeaders.data() + 42 + 32 * (t - 1);
    const SInt32 block = SInt32(platform::ReadBE32(e + 4));
    // 17000000 is the end mark of the deleted-record chain. A zero here would not mean an empty
    // chain, which is why the entry cannot simply be left cleared.
    EXPECT_EQ(SInt32(platform::ReadBE32(e + 12)), 17000000);
    EXPECT_EQ(platform::ReadBE32(e + 0), 0u);
    blocks.insert(block);
    // The buffer starts as 0xFF so that a read which filled too little of it could not pass for
    // zeros.
    std::vector<UInt8> bytes(16384, 0xFF);
    ASSERT_EQ(ReadDataAt(block, bytes.data(), 16384), noErr);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](UInt8 b) { return b == 0; }));
  }
  // The set drops duplicates, so five entries mean that no two tables share an index block.
  EXPECT_EQ(blocks.size(), 5u);
  // Blocks never overlap one another or the table header block.
  const SInt32 headerBlock = SInt32(platform::ReadBE32(DataFile().header + 8));
  for (SInt32 b : blocks) {
    for (SInt32 other : blocks) {
      if (b != other) {
        // Blocks may touch but not overlap, so a distance of exactly 16384 is allowed. The
        // subtraction is done in 64 bits, where two 32-bit addresses cannot overflow it.
        EXPECT_GE(std::abs(SInt64(b) - other), 16384);
      }
    }
  }
  // The header block for five tables is 42 + 5 * 32 = 202 bytes long; it must begin at or after
  // the end of an index block, or end at or before its start.
  for (SInt32 b : blocks) EXPECT_TRUE(headerBlock >= b + 16384 || headerBlock + 42 + 160 <= b);
  EXPECT_NE(GetTableDescriptor(5), nullptr);
}

// A data file opened read-only takes no tables: the match says so and the
// file, in memory and on disk, stays as it was.
TEST_F(DataFileTablesTest, ReadOnlyDataFileIsNotMatched) {
  ASSERT_EQ(FormatOne(), noErr);
  AddTables(1);
  ASSERT_EQ(MatchDataFileToStructure(false), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  // Taken after the close, so the first match is already part of the bytes compared.
  const std::vector<UInt8> before = FileBytes("Base.Q7D");
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), true), noErr);
  // With one header in the file and a second table in the structure, the match has real work to
  // turn down.
  AddTables(1);
  // CheckWritable answers before the engine step begins, so no space is allocated and no header is
  // changed.
  EXPECT_EQ(MatchDataFileToStructure(false), wrPermErr);
  EXPECT_EQ(DataTableCount(), 1);
  EXPECT_EQ(CloseDataSegments(), noErr);
  // Compared after the close, so a change held back until then would show as well.
  EXPECT_EQ(FileBytes("Base.Q7D"), before);
}

// RematchIndexes needs just the index headers in memory and the open structures, so these tests
// set both directly and open no data file.
class RematchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StructureIndexServices() = IndexServices{};
    queue_.Install();
    // Table 1: alpha indexed, text indexed, longint not indexed, a subtable
    // whose field 1 is indexed. Table 2: date indexed, integer indexed.
    auto t1 =
        std::make_unique<TableStructure>(TableImage({{"Name", kFieldAlpha, 0, 0, kFieldIndexed},
                                                     {"Memo", kFieldText, 0, 0, kFieldIndexed},
                                                     {"Plain", kFieldLongint},
                                                     {"Lines", kFieldSubtable, 0, 0, 0, 0, 9}},
                                                    1));
    t1->SetSubtable(4, std::make_unique<TableStructure>(
                           TableImage({{"Qty", kFieldInteger, 0, 0, kFieldIndexed}}, 1)));
    OpenTableStructures().Append(std::move(t1), "One");
    OpenTableStructures().Append(
        std::make_unique<TableStructure>(TableImage(
            {{"Day", kFieldDate, 0, 0, kFieldIndexed}, {"N", kFieldInteger, 0, 0, kFieldIndexed}},
            1)),
        "Two");
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    StructureIndexServices() = IndexServices{};
    engine_data::DataFileForTests().indexHeaders.clear();
  }
  // Lays the headers end to end, as the data file holds them. A header's number is its position
  // counted from 1, and RematchIndexes gets the count by dividing the total size by 44.
  void SetHeaders(const std::vector<std::vector<UInt8>>& headers) {
    engine_data::DataFileForTests().indexHeaders.clear();
    for (const auto& h : headers)
      engine_data::DataFileForTests().indexHeaders.insert(
          engine_data::DataFileForTests().indexHeaders.end(), h.begin(), h.end());
  }
  FieldDescriptor F(SInt16 t, SInt16 n) { return OpenTableStructures().Structure(t)->Field(n); }
  FieldDescriptor Sub() { return OpenTableStructures().Structure(1)->Subtable(4)->Field(1); }
  IndexQueue queue_;
};

TEST_F(RematchTest, HeadersAttachToTheirFieldsOrAreDeleted) {
  SetHeaders({
      IndexHeaderImage(kFieldAlpha, 1, {1}),       // 1: table 1 Name
      IndexHeaderImage(5, 0, {}),                  // 2: kind 5, kept
      IndexHeaderImage(kFieldLongint, 0, {1}),     // 3: table 0
      IndexHeaderImage(kFieldLongint, 3, {1}),     // 4: beyond the tables
      IndexHeaderImage(kFieldLongint, 1, {3}),     // 5: field no longer indexed
      IndexHeaderImage(kFieldInteger, 1, {4, 1}),  // 6: subtable field
      IndexHeaderImage(kFieldAlpha, 2, {1}),       // 7: kind differs from the date field
      IndexHeaderImage(kFieldAlpha, 1, {1}),       // 8: a second header for Name
      IndexHeaderImage(kFieldInteger, 1, {1, 1}),  // 9: a path through a non-subtable
  });
  RematchIndexes(true, false);
  // Numbers come in ascending order because the deletion pass runs from 1 up. Header 2 is absent
  // although it attaches to nothing: its kind marks it as kept before any field is looked up.
  EXPECT_EQ(queue_.deleted, (std::vector<SInt32>{3, 4, 5, 7, 8, 9}));
  EXPECT_EQ(F(1, 1).IndexNumber(), 1);
  // Detach first marks each indexed field as missing its index; the header that claims the field
  // clears the mark again.
  EXPECT_FALSE(F(1, 1).IsIndexMissing());
  EXPECT_EQ(Sub().IndexNumber(), 6);
  EXPECT_FALSE(Sub().IsIndexMissing());
  EXPECT_EQ(F(1, 3).IndexNumber(), -1);
  // Built: the date field whose header was of the wrong kind and table 2's
  // integer field that has none; never the text field.
  EXPECT_EQ(queue_.built, (std::vector<std::pair<SInt16, Path>>{{2, {1}}, {2, {2}}}));
  // The text field has no header, so the mark set by Detach stays even though no build was queued
  // for it.
  EXPECT_TRUE(F(1, 2).IsIndexMissing());
}

TEST_F(RematchTest, RebuildAllAttachesNothing) {
  SetHeaders({IndexHeaderImage(kFieldAlpha, 1, {1}), IndexHeaderImage(5, 0, {}),
              IndexHeaderImage(kFieldDate, 2, {1})});
  RematchIndexes(true, true);
  // Headers 1 and 3 fit their fields, but rebuildAll skips the matching, so they stay unclaimed
  // and are deleted. Kind 5 is tested before rebuildAll, which spares header 2.
  EXPECT_EQ(queue_.deleted, (std::vector<SInt32>{1, 3}));
  EXPECT_EQ(queue_.built,
            (std::vector<std::pair<SInt16, Path>>{{1, {1}}, {1, {4, 1}}, {2, {1}}, {2, {2}}}));
  EXPECT_EQ(F(1, 1).IndexNumber(), -1);
}

TEST_F(RematchTest, WithoutDeletionOrphansStay) {
  SetHeaders({IndexHeaderImage(kFieldLongint, 0, {1})});
  RematchIndexes(false, false);
  EXPECT_TRUE(queue_.deleted.empty());
}

// The fields already carry index numbers when the second match starts. Detach must set them back
// to -1, or each header would look like a second one for its field and be queued for deletion.
TEST_F(RematchTest, ASecondMatchReattachesTheSameHeaders) {
  SetHeaders({IndexHeaderImage(kFieldAlpha, 1, {1}), IndexHeaderImage(kFieldDate, 2, {1})});
  RematchIndexes(true, false);
  // Drops what the first match asked for, so the checks below see the second match alone.
  queue_ = IndexQueue{};
  queue_.Install();
  RematchIndexes(true, false);
  EXPECT_TRUE(queue_.deleted.empty());
  EXPECT_EQ(F(1, 1).IndexNumber(), 1);
  EXPECT_EQ(F(2, 1).IndexNumber(), 2);
  // The first match queued these two builds but nothing here carried them out, so they are asked
  // for again.
  EXPECT_EQ(queue_.built, (std::vector<std::pair<SInt16, Path>>{{1, {4, 1}}, {2, {2}}}));
}

// Starts from a structure file with one table, stored as the four kinds of resource CreateTable
// adds or grows, and loads it, so the next new table is number 2.
class CreateTableTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    current_ = this;
    PseudoResTest::SetUp();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    StructureTableCreationServices() = TableCreationServices{};
    // Differs from the default group 1, so finding it in the table list proves the hook was asked.
    StructureTableCreationServices().defaultOwnerGroup = [] { return SInt16(15001); };
    StructureTableCreationServices().tableAdded = [](SInt16 t) { current_->added_.push_back(t); };
    AddPseudoResource(pseudorestest::NewHandleWith(FormListImage(1)), 'TFQ7', 1);
    AddPseudoResource(pseudorestest::NewHandleWith(TableImage({{"Id", kFieldLongint}}, 1)), 'FIQ7',
                      1);
    AddPseudoResource(pseudorestest::NewHandleWith(TableListImage({1})), 'PRQ7', 0);
    AddPseudoResource(pseudorestest::NewHandleWith(TableNamesImage({"First"})), 'WNQ7', 0);
    // The resources must be in place before this call, which builds the open list that CreateTable
    // counts and appends to.
    ASSERT_EQ(LoadTableStructures(), noErr);
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    StructureTableCreationServices() = TableCreationServices{};
    PseudoResTest::TearDown();
  }
  static std::vector<UInt8> Resource(ResType type, SInt16 id) {
    return pseudorestest::HandleBytes(GetPseudoResource(type, id, false));
  }
  std::vector<SInt16> added_;
  // The test running, for the hooks (plain functions).
  static inline CreateTableTest* current_ = nullptr;
};

TEST_F(CreateTableTest, ANewTableJoinsTheStructure) {
  NewTableInfo info;
  ASSERT_EQ(CreateTable(nullptr, &info), noErr);
  EXPECT_EQ(info.table, 2);
  EXPECT_EQ(info.name, "Table 2");
  // The default box runs from 20 to 22 + 9 * 13 = 139. One line of 13 and 2 more come off the
  // height, which leaves 104, or 8 lines.
  EXPECT_EQ(info.visibleLines, (139 - 20 - 13 - 2) / 13);
  EXPECT_EQ(added_, (std::vector<SInt16>{2}));

  // The stored structure: 96 bytes, no field, the default box, number 2.
  std::vector<UInt8> expect(96, 0);
  Put16(expect, 4, info.formListId);
  Put16(expect, 6, 2);
  Put16(expect, 14, 20);
  Put16(expect, 16, 30);
  Put16(expect, 18, 22 + 9 * 13);
  Put16(expect, 20, 90);
  // Comparing the whole image also proves that the bytes not set above, the field count among
  // them, are zero.
  EXPECT_EQ(Resource('FIQ7', info.structureId), expect);
  EXPECT_EQ(Resource('TFQ7', info.formListId), std::vector<UInt8>(276, 0));

  const std::vector<UInt8> prefs = Resource('PRQ7', 0);
  // The list grows by one 28-byte entry over the 78 bytes it takes for one table.
  ASSERT_EQ(prefs.size(), 78u + 28u);
  EXPECT_EQ(platform::ReadBE16(&prefs[0]), 2);
  // The first table's structure id is at 64, so the second's is at 92, and its owner group 10
  // bytes further at 102.
  EXPECT_EQ(platform::ReadBE16(&prefs[64 + 28]), UInt16(info.structureId));
  EXPECT_EQ(platform::ReadBE16(&prefs[64 + 28 + 10]), 15001);
  EXPECT_EQ(Resource('WNQ7', 0), TableNamesImage({"First", "Table 2"}));

  TableStructureList& tables = OpenTableStructures();
  ASSERT_EQ(tables.Count(), 2);
  EXPECT_EQ(tables.Structure(2)->TableNumber(), 2);
  EXPECT_EQ(tables.Name(2), "Table 2");
  EXPECT_EQ(tables.LiveRecordCount(2), -1);

  // The structure reopens with both tables.
  ASSERT_EQ(LoadTableStructures(), noErr);
  // Loading fills the list from the stored resources, so a count of 2 shows that the new table was
  // saved and not just appended in memory.
  EXPECT_EQ(OpenTableStructures().Count(), 2);
  EXPECT_EQ(OpenTableStructures().Structure(2)->Box().bottom, 22 + 9 * 13);
}

TEST_F(CreateTableTest, AGivenBoxIsKeptAndTheListIsBounded) {
  const Rect box{5, 6, 100, 200};
  NewTableInfo info;
  ASSERT_EQ(CreateTable(&box, &info), noErr);
  // The box is used because its bottom, 100, is below its top, 5, and its right, 200, is past its
  // left, 6; otherwise the default would replace it.
  EXPECT_EQ(OpenTableStructures().Structure(2)->Box().right, 200);
  // Empty structures are enough to fill the list, since CreateTable takes the next number from the
  // count alone.
  while (OpenTableStructures().Count() < kMaxTables)
    OpenTableStructures().Append(std::make_unique<TableStructure>(), "x");
  const SInt32 before = CountPseudoResources('FIQ7', true);
  // The next number would be past kMaxTables, and that is tested before any resource is made, so
  // the count of 'FIQ7' resources must not move.
  EXPECT_EQ(CreateTable(nullptr, &info), 4001);
  EXPECT_EQ(CountPseudoResources('FIQ7', true), before);
}

}  // namespace
