#include "engine/index/btree/DataFileSpace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/data/TableGlobals.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/structure/FieldDescriptor.h"

namespace {

class DataFileSpaceTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    ForgetIndexes();
    AddTable(recordtest::SixFieldTable(0));
  }
  void TearDown() override {
    CommitEngineStep();
    engine_btree::ResetForTests();
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
  }
  // Writes everything to the segments, where the measure reads.
  void Checkpoint() {
    CommitEngineStep();
    ASSERT_EQ(FlushCache(), noErr);
  }
  static DataFileSpace Measure() {
    DataFileSpace space;
    EXPECT_EQ(MeasureDataFileSpace(&space), noErr);
    // Every byte of every segment file is counted once: allocated, free
    // inside the used area, or past it.
    EXPECT_EQ(space.fileBytes, space.allocatedBytes + space.freeInsideBytes + space.tailBytes);
    return space;
  }
};

// The layouts of a new one-segment file of 128-byte blocks: the header and
// its padding up to the allocation page table (640), the table (16,384),
// the segment table (one 326-byte entry in 384), the table header block of
// one table (74 bytes in 128).
constexpr SInt64 kNewFileLayouts = 640 + 16384 + 384 + 128;

// Records of chosen image lengths: each takes its header, its image and the
// rest of its last 128-byte block, and every allocated byte belongs to a
// counted structure.
TEST_F(DataFileSpaceTest, RecordsAreSplitIntoHeaderImageAndBlockRounding) {
  struct Case {
    SInt32 image;
    SInt64 slack;  // 128-byte blocks of image + 14, less image + 14
  };
  const std::vector<Case> cases = {
      {114, 0},    // exactly one block
      {115, 127},  // one byte into a second block
      {8, 106},    // the smallest image a read accepts
      {242, 0},    // exactly two blocks
      {300, 70},   // three blocks
  };
  SInt64 images = 0, slack = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<UInt8> image(size_t(cases[i].image), UInt8(i + 1));
    ASSERT_EQ(WriteStoredRecord(1, SInt32(i), image, RecordSlot{}), noErr) << cases[i].image;
    ASSERT_EQ(SetRecordSlotCount(1, SInt32(i) + 1), noErr);
    images += cases[i].image;
    slack += cases[i].slack;
  }
  Checkpoint();
  const DataFileSpace s = Measure();
  EXPECT_EQ(s.records, SInt64(cases.size()));
  EXPECT_EQ(s.recordHeaderBytes, 14 * SInt64(cases.size()));
  EXPECT_EQ(s.recordImageBytes, images);
  EXPECT_EQ(s.recordSlackBytes, slack);
  EXPECT_EQ(s.addressTableBytes, 16384 + 32768);
  EXPECT_EQ(s.addressSlots, 4096);
  EXPECT_EQ(s.unusedAddressSlots, 4096 - SInt64(cases.size()));
  EXPECT_EQ(s.bitmapPageBytes, 512);
  EXPECT_EQ(s.layoutBytes, kNewFileLayouts);
  EXPECT_EQ(s.indexPages, 0);
  EXPECT_EQ(s.otherBytes, 0);
  ASSERT_EQ(s.segments.size(), 1u);
  EXPECT_EQ(s.segments[0].blockSize, 128);

  // A record written again moves to new blocks: its old ones become free
  // space inside the used area.
  RecordSlot was;
  ASSERT_EQ(GetRecordSlot(1, 1, &was), noErr);
  ASSERT_EQ(WriteStoredRecord(1, 1, std::vector<UInt8>(8, 9), was), noErr);
  Checkpoint();
  const DataFileSpace after = Measure();
  EXPECT_EQ(after.records, SInt64(cases.size()));
  EXPECT_EQ(after.unusedAddressSlots, s.unusedAddressSlots);
  EXPECT_EQ(after.freeInsideBytes, s.freeInsideBytes + 256);
  EXPECT_EQ(after.recordImageBytes, images - 115 + 8);
  EXPECT_EQ(after.recordSlackBytes, slack - 127 + 106);
  EXPECT_EQ(after.otherBytes, 0);
  EXPECT_NE(DescribeDataFileSpace(after).find("5 records in 1 segment(s)"), std::string::npos)
      << DescribeDataFileSpace(after);

  // The report of the closed file (the tool's) reads the same figures and
  // changes no byte; it refuses while a data file is open.
  std::string text;
  DataFileSpace closed;
  EXPECT_EQ(ReportDataFileSpace(Ref("Base.Q7D"), &closed, &text), paramErr);
  CloseTables();
  ASSERT_EQ(CloseDataSegments(), noErr);
  const std::vector<UInt8> before = FileBytes("Base.Q7D");
  ASSERT_EQ(ReportDataFileSpace(Ref("Base.Q7D"), &closed, &text), noErr) << text;
  EXPECT_FALSE(DataFile().open);
  EXPECT_EQ(FileBytes("Base.Q7D"), before);
  EXPECT_EQ(text, DescribeDataFileSpace(closed));
  // The closing cut the file's growth ahead of its used end; nothing else
  // it counts moved.
  EXPECT_EQ(closed.fileBytes, SInt64(before.size()));
  EXPECT_EQ(closed.tailBytes, 0);
  const std::vector<SInt64> want = {
      after.allocatedBytes,   after.freeInsideBytes,   after.records,     after.recordImageBytes,
      after.recordSlackBytes, after.addressTableBytes, after.layoutBytes, after.bitmapPageBytes};
  const std::vector<SInt64> got = {closed.allocatedBytes,   closed.freeInsideBytes,
                                   closed.records,          closed.recordImageBytes,
                                   closed.recordSlackBytes, closed.addressTableBytes,
                                   closed.layoutBytes,      closed.bitmapPageBytes};
  EXPECT_EQ(got, want);
  // A file that is no data file is named as such.
  std::ofstream(dir_ + "/Other.Q7D") << std::string(1024, '\0');
  EXPECT_NE(ReportDataFileSpace(Ref("Other.Q7D"), &closed, &text), noErr);
  EXPECT_NE(text.find("cannot open it as a data file"), std::string::npos) << text;
}

// An index's directory, address block and pages are counted with the bytes
// its tree uses; a page given back stays in the file as a free page.
TEST_F(DataFileSpaceTest, IndexPagesAreCountedWithTheirFill) {
  SInt32 index = 0;
  ASSERT_EQ(AddIndexHeader(1, {2}, kFieldLongint, false, &index), noErr);
  BTree* tree = IndexTree(index);
  ASSERT_NE(tree, nullptr);
  // 340 longint keys fill a page: 1,000 need a root and leaves.
  constexpr SInt32 kKeys = 1000;
  for (SInt32 r = 0; r < kKeys; ++r) ASSERT_EQ(tree->Insert(IndexKey::Longint(r).bytes, r), noErr);
  SyncIndexHeader(index);
  Checkpoint();
  const DataFileSpace s = Measure();
  EXPECT_GE(s.indexPages, 3);
  EXPECT_EQ(s.freeIndexPages, 0);
  EXPECT_EQ(s.indexPageBytes, 4096 * s.indexPages);
  EXPECT_EQ(s.indexDirectoryBytes, 4096 + 4096);
  // Each key takes its 4-byte key, 4-byte record number and 4-byte child
  // word, once in a leaf or an inner page, plus 8 bytes of head a page.
  EXPECT_EQ(s.indexUsedBytes, 12 * SInt64(kKeys) + 8 * s.indexPages);
  // The index header table (44 bytes in one block) joins the layouts.
  EXPECT_EQ(s.layoutBytes, kNewFileLayouts + 128);
  EXPECT_EQ(s.otherBytes, 0);

  for (SInt32 r = 0; r < kKeys; ++r) ASSERT_EQ(tree->Remove(IndexKey::Longint(r).bytes, r), noErr);
  SyncIndexHeader(index);
  Checkpoint();
  const DataFileSpace empty = Measure();
  EXPECT_EQ(empty.indexPages, s.indexPages);
  EXPECT_EQ(empty.freeIndexPages, s.indexPages);
  EXPECT_EQ(empty.indexUsedBytes, 0);
  EXPECT_EQ(empty.otherBytes, 0);
}

}  // namespace
