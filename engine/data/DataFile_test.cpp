/*
 * Drives the data file layer through its whole life on real files in a scratch folder: each test
 * formats a data file, changes it through the public calls or by patching its bytes, and checks
 * both the open state in DataFile() and the raw bytes on disk. DataFile() is shared by the whole
 * program, so a test closes the segments before it patches the file or attaches it again. Blocks
 * are 128 bytes, and an address is a block-aligned offset whose low bits hold the segment number
 * less one, so offset 16896 in segment 2 is 16897. Disk fields are big-endian in a native file,
 * and the expected offsets are written out as literals, so a change of layout shows up here.
 */
#include "engine/data/DataFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFileTestSupport.h"
#include "engine/data/SegmentAllocation.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProcessState.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"

namespace {

// The interceptor a test's emulated commit re-installs after writing through.
DataWriteInterceptor DataFileTestCommit = nullptr;

using platform::ReadBE16;
using platform::ReadBE32;
using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteBE16;
using platform::WriteBE32;

// Pins every region of a fresh file. The page pointers start at 640 and take 16384 bytes, so the
// first bitmap page lies at 17024. That page takes 512 bytes, which puts the segment table at
// 17536. One entry of 326 bytes fills three blocks, which puts the table header block at 17920 and
// the logical end one block later, at 18048.
TEST_F(DataFileTest, NewOneSegmentFileHasTheFixedLayout) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  std::vector<UInt8> f = FileBytes("Base.Q7D");
  // The physical size is 18432, which is 384 bytes more than the logical end, so the two must not
  // be taken for each other.
  ASSERT_EQ(f.size(), 18u * 1024);
  const UInt8* h = f.data();
  EXPECT_EQ(SInt32(ReadBE32(h + 0)), -1);
  EXPECT_EQ(h[4], 0);
  EXPECT_EQ(h[5], 0);
  EXPECT_EQ(SInt16(ReadBE16(h + 6)), -1);
  EXPECT_EQ(ReadBE32(h + 8), 17920u);  // P3: table header block
  EXPECT_EQ(ReadBE32(h + 12), 1u);
  EXPECT_EQ(ReadBE32(h + 16), 17536u);  // P2: segment table
  EXPECT_EQ(ReadBE16(h + 20), 1);
  EXPECT_EQ(ReadBE16(h + 22), 3);
  EXPECT_EQ(ReadBE32(h + 24), 0u);
  EXPECT_EQ(SInt32(ReadBE32(h + 28)), -1);
  for (int i = 32; i < 64; ++i) EXPECT_EQ(h[i], 0) << i;
  EXPECT_EQ(ReadBE32(h + 640), 17024u);  // P0 holds P1, the first bitmap page
  EXPECT_EQ(ReadBE32(h + 644), 0u);
  const UInt8* bitmap = h + 17024;
  // One bit stands for one block, lowest bit of each byte first. 18048 / 128 is 141, so bits 0 to
  // 140 are taken and the rest of the 4096-bit page is free.
  for (int n = 0; n <= 140; ++n) EXPECT_TRUE(Bit(bitmap, n)) << n;
  for (int n = 141; n < 4096; ++n) ASSERT_FALSE(Bit(bitmap, n)) << n;
  const UInt8* seg = h + 17536;
  EXPECT_EQ(ReadBE32(seg + 0), 18048u);  // logical end P4
  // The block size is stored twice, as 128 and as its shift 7, since 1 << 7 is 128.
  EXPECT_EQ(ReadBE32(seg + 300), 128u);
  EXPECT_EQ(ReadBE16(seg + 304), 7);
  EXPECT_EQ(ReadBE32(seg + 322), 0u);
  // The path is stored with its length in byte 40 and its text from byte 41, with the length taken
  // from that byte and not from a terminator.
  std::string path(reinterpret_cast<const char*>(seg + 41), seg[40]);
  EXPECT_EQ(path, FSRefGetColonPath(Ref("Base.Q7D")));
  const UInt8* t = h + 17920;
  EXPECT_EQ(ReadBE16(t + 0), 0);
  EXPECT_EQ(SInt32(ReadBE32(t + 2)), -1);
  // 12345 and 2 are the last two arguments FormatOne hands to FormatNewDataFile. The 1 in byte 27
  // is the mark the opening looks for: the damaged-layout test clears it and the block is no
  // longer accepted.
  EXPECT_EQ(ReadBE32(t + 8), 12345u);
  EXPECT_EQ(ReadBE16(t + 12), 2);
  EXPECT_EQ(t[27], 1);

  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_TRUE(DataFile().nativeOrder);
  ASSERT_EQ(DataFile().segments.size(), 1u);
  EXPECT_EQ(DataFile().segments[0].logicalEnd, 18048);
  // 100 bytes round up to one block, and the first clear bit is 141, so the address is 141 * 128 =
  // 18048.
  EXPECT_EQ(AllocateDataFileSpace(100), 18048);  // the first free block
}

// A further segment has a shorter head: its page pointers start at 512, so its bitmap page is at
// 512 + 16384 = 16896. Its logical end is kept in segment 1's table, in the second 326-byte entry.
TEST_F(DataFileTest, FurtherSegmentsStartWithTheirNumberAndOwnBitmap) {
  ASSERT_EQ(FormatNewDataFile({{Ref("Base.Q7D"), 0}, {Ref("Base.Q7S"), 0}}, 0, 1), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  std::vector<UInt8> s2 = FileBytes("Base.Q7S");
  EXPECT_EQ(ReadBE16(s2.data()), 2);
  EXPECT_EQ(ReadBE32(s2.data() + 512), 16897u);  // offset 16896, segment 2 in the low bits
  // Its end is rounded from the pointer with the segment bits in: 17536.
  for (int n = 0; n <= 136; ++n) EXPECT_TRUE(Bit(s2.data() + 16896, n)) << n;
  // The page ends at 16896 + 512 = 17408, exactly 136 blocks. Counted from the address 16897 the
  // end is 17409, which rounds up to 17536, so block 136 is taken as well and 137 is the first
  // free one.
  EXPECT_FALSE(Bit(s2.data() + 16896, 137));
  std::vector<UInt8> s1 = FileBytes("Base.Q7D");
  // Two entries need 652 bytes, which is six blocks or 768 bytes, so the table header block moves
  // from 17920 to 17536 + 768 = 18304.
  EXPECT_EQ(ReadBE32(s1.data() + 8), 18304u);            // a longer segment table moves P3
  EXPECT_EQ(ReadBE32(s1.data() + 17536 + 326), 17536u);  // segment 2's logical end

  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  ASSERT_EQ(DataFile().segments.size(), 2u);
  EXPECT_EQ(DataFile().segments[1].logicalEnd, 17536);
  EXPECT_EQ(SelectDataSegment(MakeDataAddress(2, 0)), noErr);
  EXPECT_EQ(EngineProcess().dataSegmentNumber, 2);
  // The argument is an address and not a segment number: low bits of 2 mean segment 3.
  EXPECT_EQ(SelectDataSegment(2), eofErr);  // a third segment does not exist
}

// A data file of the other byte order is read through the templates and
// keeps its order when written back.
TEST_F(DataFileTest, ForeignOrderFileIsReadAndWrittenInItsOwnOrder) {
  // The foreign file is made from a native one by swapping each structure in place. A structure
  // left out here would be read in the wrong order, so the list has to follow the layout that
  // FormatOne writes.
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  std::vector<UInt8> f = FileBytes("Base.Q7D");
  // The first word tells the order: -1 in a native file, -2 in a foreign one. It is written before
  // the header is swapped, so that it ends up in the foreign order with the other fields.
  platform::WriteBE32(f.data(), UInt32(-2));
  ASSERT_EQ(SwapToFileOrder(44, f.data(), 1, nullptr, 64), noErr);
  // The header template covers only the first 64 bytes, so the one page pointer in use, at 640, is
  // swapped by hand. The pointers after it are zero and read the same either way.
  Swap32InPlace(f.data() + 640);
  ASSERT_EQ(SwapToFileOrder(45, f.data() + 17536, 1, nullptr, 326), noErr);
  ASSERT_EQ(SwapToFileOrder(48, f.data() + 17920, 1, nullptr, 42), noErr);
  PutFileBytes("Base.Q7D", f);

  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_FALSE(DataFile().nativeOrder);
  // In memory the header and the table headers are big-endian whatever the file's order, so code
  // that reads DataFile() needs no case for foreign files. Only the bytes on disk differ.
  EXPECT_EQ(ReadBE32(DataFile().header + kHdrTableHeaders), 17920u);
  EXPECT_EQ(DataFile().segments[0].logicalEnd, 18048);
  EXPECT_EQ(ReadBE32(DataFile().tableHeaders.data() + 8), 12345u);
  // One bitmap page covers 4096 * 128 bytes, or 512 KB. A request of 600 KB needs 4800 blocks and
  // so cannot fit in the first page, which forces a second page pointer to be written at 644.
  SInt32 a = AllocateDataFileSpace(600 * 1024);  // grows: a second bitmap page
  ASSERT_NE(a, kNoDataAddress);
  ASSERT_EQ(SetDataFileState(3, 7), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);

  std::vector<UInt8> g = FileBytes("Base.Q7D");
  EXPECT_EQ(SInt32(ReadLE32(g.data())), -2);
  EXPECT_EQ(g[4], 3);
  EXPECT_EQ(ReadLE16(g.data() + 6), 7);
  EXPECT_EQ(ReadLE32(g.data() + 640), 17024u);
  EXPECT_NE(ReadLE32(g.data() + 644), 0u);          // the new page's address, in the file's order
  // After the close the stored logical end and the physical size agree, unlike in a freshly
  // formatted file.
  EXPECT_EQ(ReadLE32(g.data() + 17536), g.size());  // the logical end, grown
  EXPECT_EQ(ReadLE32(g.data() + 17536 + 300), 128u);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_EQ(DataFile().header[kHdrState], 3);
  EXPECT_EQ(DataFile().segments[0].logicalEnd, SInt32(g.size()));
  EXPECT_NE(AllocateDataFileSpace(128), a);  // the space taken before stays taken
}

// Each case spoils one field of a sound two-segment file and expects the opening to fail with one
// given code. Afterwards nothing may stay half open: the state says closed and the count of open
// forks is back at its start.
TEST_F(DataFileTest, FilesThatAreNotOpenableDataFilesAreRefused) {
  ASSERT_EQ(FormatNewDataFile({{Ref("Base.Q7D"), 0}, {Ref("Base.Q7S"), 0}}, 0, 1), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  const std::vector<UInt8> good = FileBytes("Base.Q7D");
  const std::vector<UInt8> goodSeg = FileBytes("Base.Q7S");
  struct Case {
    const char* what;
    // The offset counts from the start of whichever file is patched, so a case with inSegment2 set
    // patches the segment file at that offset. 17536 + 326 + 304 is the block shift in the second
    // entry of the segment table, where 6 would mean blocks of 64 bytes.
    SInt32 offset;  // in the data file
    SInt32 width;
    SInt32 value;
    bool inSegment2;
    OSErr expected;
  } cases[] = {
      {"magic 0", 0, 4, 0, false, kErrRefusedDataFile},
      {"positive magic", 0, 4, 7, false, kErrRefusedDataFile},
      {"version 2", 22, 2, 2, false, kErrRefusedDataFile},
      {"65 segments", 12, 4, 65, false, kErrDamagedDataFile},
      {"no segment", 12, 4, 0, false, kErrDamagedDataFile},
      {"segment 1 with 32-byte blocks", 17536 + 304, 2, 5, false, kErrBadFirstSegment},
      {"segment 2 of 64-byte blocks", 17536 + 326 + 304, 2, 6, false, kErrBadSegment},
      {"segment file with another number", 0, 2, 3, true, kErrBadSegment},
  };
  for (const Case& c : cases) {
    // The patch goes into a fresh copy and the sound bytes are put back at the end of the loop, so
    // no case sees the damage of the one before. Writing over the file is enough here because the
    // length never changes.
    std::vector<UInt8> bytes = c.inSegment2 ? goodSeg : good;
    if (c.width == 4)
      platform::WriteBE32(bytes.data() + c.offset, UInt32(c.value));
    else
      platform::WriteBE16(bytes.data() + c.offset, UInt16(c.value));
    PutFileBytes(c.inSegment2 ? "Base.Q7S" : "Base.Q7D", bytes);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), c.expected) << c.what;
    EXPECT_EQ(LastFileError(), c.expected) << c.what;
    // A count out of range is said with the count and the range.
    if (c.expected == kErrDamagedDataFile) {
      EXPECT_EQ(DataFileDamage(), "its header (at offset 12) gives " + std::to_string(c.value) +
                                      " segments, where a data file has 1 to 64")
          << c.what;
    }
    EXPECT_FALSE(DataFile().open) << c.what;
    EXPECT_EQ(platform::OpenForkCount(), openAtStart_) << c.what;
    PutFileBytes(c.inSegment2 ? "Base.Q7S" : "Base.Q7D", c.inSegment2 ? goodSeg : good);
  }
  SInt16 version = 0;
  std::vector<UInt8> v2 = good;
  platform::WriteBE16(v2.data() + 22, 2);
  PutFileBytes("Base.Q7D", v2);
  EXPECT_EQ(ProbeDataFile(Ref("Base.Q7D")), kErrRefusedDataFile);
  // The version comes back through the third argument even though the opening is refused, so a
  // caller can tell an older file from one that is no data file.
  EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false, &version), kErrRefusedDataFile);
  EXPECT_EQ(version, 2);  // the opening converts versions 0 to 2 itself
  PutFileBytes("Base.Q7D", good);
  EXPECT_EQ(ProbeDataFile(Ref("Base.Q7D")), noErr);
  // A missing segment file fails the opening of the whole data file, with the file system's own
  // error and not with a code of the engine.
  ASSERT_EQ(FSDeleteObject(Ref("Base.Q7S")), noErr);
  EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), fnfErr);
}

// The data file stays open while its bytes are read back, which shows that the state reaches the
// disk without a flush or a close. The state is byte 4 and the second value the 16-bit word at 6,
// with byte 5 left zero.
TEST_F(DataFileTest, StateWordIsWrittenInPlaceWithOneRetry) {
  ASSERT_EQ(FormatOne(), noErr);
  platform::sim::FailFileIOAfter(1, 1);
  EXPECT_EQ(SetDataFileState(4, 12), noErr);
  std::vector<UInt8> f = FileBytes("Base.Q7D");
  EXPECT_EQ(f[4], 4);
  EXPECT_EQ(f[5], 0);
  EXPECT_EQ(ReadBE16(f.data() + 6), 12);
  // With one simulated failure the call above still succeeds. With two the retry is used up, so
  // the error is returned and the segment keeps an error mark.
  platform::sim::FailFileIOAfter(1, 2);
  EXPECT_EQ(SetDataFileState(0, -1), ioErr);
  EXPECT_TRUE(DataFile().segments[0].errorMark);
}

// Two entries need six blocks, but the old table has only three before the table header block at
// 17920, so the table cannot grow where it is. It has to be written elsewhere in segment 1 and the
// header pointed at the new place.
TEST_F(DataFileTest, AddedSegmentMovesTheSegmentTableAndFreesTheOldOne) {
  ASSERT_EQ(FormatOne(), noErr);
  const SInt32 oldTable = SInt32(ReadBE32(DataFile().header + kHdrSegmentTable));
  ASSERT_EQ(AddDataSegmentFile(Ref("Base.Q7S"), 0), noErr);
  const SInt32 newTable = SInt32(ReadBE32(DataFile().header + kHdrSegmentTable));
  EXPECT_NE(newTable, oldTable);
  EXPECT_EQ(SegmentOfAddress(newTable), 1);
  EXPECT_EQ(AddDataSegmentFile(Ref("Base.Q7S"), 0), dupFNErr);
  // The old table's block is free again: a small allocation takes it.
  EXPECT_EQ(AllocateDataFileSpace(326), oldTable);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  ASSERT_EQ(DataFile().segments.size(), 2u);
  EXPECT_TRUE(DataFile().segments[1].usable);
  EXPECT_EQ(GetSegmentTableSize(), 2 * 326);
}

// A commit that only moves a segment's used end does not carry the segment
// table: the opening takes the end of the last allocated block from the
// bitmaps the commit carries, and closing cuts the file there, never into
// what was allocated. A file left as a crash leaves it (room set aside
// beyond its data, the stored end behind) and one closed both reopen so.
TEST_F(DataFileTest, AMovedUsedEndIsCommittedInTheBitmapsNotInTheTable) {
  struct Case {
    const char* name;
    bool closed;
  } cases[] = {{"left open", false}, {"closed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(FormatOne(), noErr);
    const SInt32 table = SInt32(ReadBE32(DataFile().header + kHdrSegmentTable));
    const SInt64 formattedEnd = DataFile().segments[0].logicalEnd;
    SInt32 last = kNoDataAddress;
    for (int i = 0; i < 40; ++i) ASSERT_NE(last = AllocateDataFileSpace(5000), kNoDataAddress);
    // 5000 bytes take 40 blocks, or 5120 bytes. The 40 allocations run on from 18048, so the last
    // starts at 217728 and the end is 222848. That is below 512 KB, so no second bitmap page comes
    // into play.
    const SInt64 end = OffsetOfAddress(last) + 5120;
    ASSERT_EQ(DataFile().segments[0].logicalEnd, end);
    // A commit: what the flush writes is taken by an interceptor, and here
    // reaches the file as the journal's replay would bring it.
    static std::vector<SInt32> committed;
    // The list is static so that the interceptor can reach it without a capture. It therefore
    // outlives a pass of the loop and has to be emptied for each case.
    committed.clear();
    DataFileIOHooks().interceptWrite = [](SInt32 address, const void* data, SInt32 count) {
      committed.push_back(address);
      // The hook is taken out while the data is written through, since WriteDataAt would otherwise
      // call the interceptor again without end. It is put back afterwards so that the next write
      // of the same flush is recorded too.
      DataFileIOHooks().interceptWrite = nullptr;
      const OSErr err = WriteDataAt(address, data, count);
      DataFileIOHooks().interceptWrite = DataFileTestCommit;
      return err;
    };
    // This has to follow the installation and come before the flush. With the pointer still null,
    // the interceptor would remove itself after the first write and later addresses would be
    // missing from the list.
    DataFileTestCommit = DataFileIOHooks().interceptWrite;
    ASSERT_EQ(FlushDataFileAllocation(), noErr);
    DataFileIOHooks().interceptWrite = nullptr;
    EXPECT_FALSE(committed.empty()) << "the bitmap page is committed";
    EXPECT_EQ(std::count(committed.begin(), committed.end(), table), 0)
        << "the table is committed for a moved end";
    EXPECT_FALSE(DataFile().segmentTableChanged);
    if (c.closed) {
      ASSERT_EQ(CloseDataSegments(), noErr);
    } else {
      // Stands in for a crash: the forks are closed directly and the state is thrown away, so none
      // of the work of CloseDataSegments, such as cutting the file, takes place.
      for (DataSegmentDescriptor& d : engine_data::DataFileForTests().segments)
        if (d.openFile) {
          ASSERT_EQ(FSCloseFork(d.openFile), noErr);
          d.openFile = 0;
        }
      engine_data::DataFileForTests() = DataFileState{};
    }
    const std::vector<UInt8> bytes = FileBytes("Base.Q7D");
    // The stored end is still 18048 in both cases, so even an orderly close does not bring it up
    // to date. Code that reads the end from the table instead of the bitmaps would lose the 40
    // allocations.
    EXPECT_EQ(ReadBE32(bytes.data() + OffsetOfAddress(table)), UInt32(formattedEnd))
        << "the stored end stays behind";
    EXPECT_EQ(bytes.size() > size_t(end), !c.closed) << "room beyond the data until closed";

    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    EXPECT_EQ(DataFile().segments[0].logicalEnd, end);
    // Space taken again in a hole moves nothing, and the close keeps the data.
    ASSERT_EQ(FreeDataFileSpace(last - 5120 * 20, 5000), noErr);
    ASSERT_EQ(AllocateDataFileSpace(5000), last - 5120 * 20);
    ASSERT_EQ(CloseDataSegments(), noErr);
    EXPECT_GE(FileBytes("Base.Q7D").size(), size_t(end)) << "closing cut into the data";
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    EXPECT_EQ(DataFile().segments[0].logicalEnd, end);
    ASSERT_EQ(CloseDataSegments(), noErr);
    // The next case formats under the same name and must start without this file.
    std::remove(Ref("Base.Q7D").posixPath.c_str());
  }
}

// The segment editor: pending segments take no blocks and are not stored
// until InitNewSegments; removing one renumbers the files after it.
TEST_F(DataFileTest, PendingSegmentsAreRemovedRenumberedAndCommitted) {
  ASSERT_EQ(FormatOne(), noErr);
  const SInt32 oldTable = SInt32(ReadBE32(DataFile().header + kHdrSegmentTable));
  ASSERT_EQ(AddPendingDataSegmentFile(Ref("A.Q7S"), 0), noErr);
  ASSERT_EQ(AddPendingDataSegmentFile(Ref("B.Q7S"), 0), noErr);
  ASSERT_EQ(AddPendingDataSegmentFile(Ref("C.Q7S"), 0), noErr);
  EXPECT_FALSE(DataFile().segments[1].usable);
  // Only pending segments can be removed. The three files are segments 2 to 4 at this point, so 1
  // is refused as usable and 5 as out of range.
  EXPECT_EQ(RemoveDataSegment(false, 1), paramErr) << "segment 1 is usable";
  EXPECT_EQ(RemoveDataSegment(false, 5), paramErr);
  // With true the file is deleted along with its entry. The files behind it carry their own number
  // in their first word, so B and C are rewritten at once, or a later opening would refuse them as
  // having another number.
  ASSERT_EQ(RemoveDataSegment(true, 2), noErr);
  ASSERT_EQ(DataFile().segments.size(), 3u);
  EXPECT_EQ(ReadBE16(FileBytes("B.Q7S").data()), 2) << "B moved down to segment 2";
  EXPECT_EQ(ReadBE16(FileBytes("C.Q7S").data()), 3);
  SInt16 ref = 0;
  EXPECT_EQ(FSOpenFork(Ref("A.Q7S"), fsRdPerm, &ref), fnfErr) << "its file was deleted";

  // Here the pending segments become real: they turn usable and the longer table is written to a
  // new place, which frees the old one as in the test of an added segment.
  ASSERT_EQ(InitNewSegments(1, false, false), noErr);
  EXPECT_TRUE(DataFile().segments[1].usable);
  EXPECT_TRUE(DataFile().segments[2].usable);
  EXPECT_NE(SInt32(ReadBE32(DataFile().header + kHdrSegmentTable)), oldTable);
  EXPECT_EQ(AllocateDataFileSpace(326), oldTable) << "the one-entry table's block is free";
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  ASSERT_EQ(DataFile().segments.size(), 3u);
  EXPECT_EQ(DataFile().segments[2].path, FSRefGetColonPath(Ref("C.Q7S")));
}

// With both flags true, InitNewSegments drops the pending segments and deletes their files. The
// data file is compared byte for byte, so adding a pending segment must not write to it either.
TEST_F(DataFileTest, AbandonedSegmentEditLeavesTheStoredFileAsItWas) {
  ASSERT_EQ(FormatOne(), noErr);
  const std::vector<UInt8> before = FileBytes("Base.Q7D");
  ASSERT_EQ(AddPendingDataSegmentFile(Ref("A.Q7S"), 0), noErr);
  ASSERT_EQ(AddPendingDataSegmentFile(Ref("B.Q7S"), 0), noErr);
  ASSERT_EQ(InitNewSegments(1, true, true), noErr);
  EXPECT_EQ(DataFile().segments.size(), 1u);
  SInt16 ref = 0;
  EXPECT_EQ(FSOpenFork(Ref("B.Q7S"), fsRdPerm, &ref), fnfErr);
  EXPECT_EQ(FileBytes("Base.Q7D"), before);
  // Only one segment is left, so a first argument of 2 is out of range.
  EXPECT_EQ(InitNewSegments(2, false, false), paramErr);
}

TEST_F(DataFileTest, TableHeaderEntriesAndReadOnlyChecks) {
  ASSERT_EQ(FormatOne(), noErr);
  // A formatted file has no tables, so one entry is built by hand in the state's own buffer: the
  // count in the first word is set to 1 and the entry follows the 42-byte head.
  std::vector<UInt8>& t = engine_data::DataFileForTests().tableHeaders;
  t.resize(kTableHeaderHeadSize + kTableHeaderEntrySize, 0);
  platform::WriteBE16(t.data(), 1);
  platform::WriteBE32(t.data() + 42 + kTblDeletedChainHead, kEndOfDeletedChain);
  // Marking sets two flags, one inside the entry and one in tableHeadersChanged. The second is
  // cleared once the headers have been written.
  MarkDataTableHeaderDirty(1);
  EXPECT_EQ(t[42 + kTblChanged], 1);
  EXPECT_EQ(DataFile().tableHeadersChanged[0], 1);
  MarkDataTableHeaderDirty(2);  // out of range: nothing
  EXPECT_EQ(GetDeletedRecordChainHead(1), kEndOfDeletedChain);
  // A table number that does not exist gives the same answer as an empty chain, so the caller
  // cannot tell the two apart by this value.
  EXPECT_EQ(GetDeletedRecordChainHead(9), kEndOfDeletedChain);
  ASSERT_EQ(WriteDataFileTableHeaders(), noErr);
  EXPECT_EQ(DataFile().tableHeadersChanged[0], 0);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_EQ(GetDeletedRecordChainHead(1), kEndOfDeletedChain);
  EXPECT_FALSE(IsFileWriteProtected(Ref("Base.Q7D")));  // busy is not protected
  ASSERT_EQ(CloseDataSegments(), noErr);
  EXPECT_FALSE(IsFileForkReadOnly(Ref("Base.Q7D")));
  // The superuser may write whatever the permission bits say, so these checks would fail when the
  // tests run as root.
  if (geteuid() != 0) {
    chmod(Ref("Base.Q7D").posixPath.c_str(), 0444);
    EXPECT_TRUE(IsFileForkReadOnly(Ref("Base.Q7D")));
    EXPECT_TRUE(IsFileWriteProtected(Ref("Base.Q7D")));
    // A file that cannot be written still opens, with its segment marked read-only. Allocation
    // then returns kNoDataAddress instead of an address that could not be stored.
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    EXPECT_TRUE(DataFile().segments[0].readOnly);
    EXPECT_EQ(AllocateDataFileSpace(64), kNoDataAddress);
  }
}

}  // namespace

// A damaged header, segment table or table header block is refused before
// anything is written: the refusal names the place, and the file keeps every
// byte.
TEST_F(DataFileTest, DamagedLayoutsAreRefusedUntouchedWithThePlaceNamed) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  const std::vector<UInt8> sound = FileBytes("Base.Q7D");
  const SInt32 head = SInt32(ReadBE32(sound.data() + kHdrTableHeaders));  // 17,920
  struct Case {
    const char* what;
    std::function<void(std::vector<UInt8>&)> damage;
    const char* said;
  };
  // Each case gives a phrase that the damage text must contain, so a refusal for another reason
  // fails the test. In the first, the address 0x4600 becomes 0x4700, or 18176: it is still on a
  // block boundary but beyond the logical end 18048. An added 3 sets the low bits and so names
  // segment 4.
  const Case cases[] = {
      {"one byte of the table header address", [](auto& b) { b[10] ^= 0x01; }, "offset 8"},
      {"a table header address into free space",
       [](auto& b) { WriteBE32(&b[kHdrTableHeaders], 1024); }, "names no table header block"},
      {"a table header address into the header",
       [](auto& b) { WriteBE32(&b[kHdrTableHeaders], 0); }, "points into the header"},
      {"a table header address off its block boundary",
       [](auto& b) { WriteBE32(&b[kHdrTableHeaders], 17920 + 64); }, "block boundary"},
      {"a table header address in a missing segment",
       [](auto& b) { WriteBE32(&b[kHdrTableHeaders], 17920 + 3); }, "names segment 4"},
      {"a segment table address past the end",
       [](auto& b) { WriteBE32(&b[kHdrSegmentTable], 0x00100000); }, "offset 16"},
      {"a table count out of bounds", [&](auto& b) { WriteBE16(&b[size_t(head)], 300); },
       "counts 300 tables"},
      {"a table header block without its mark", [&](auto& b) { b[size_t(head) + 27] = 0; },
       "names no table header block"},
      // The record layer would size its tables by a count of slots out of range.
      {"a table counting a negative number of record slots",
       [&](auto& b) {
         // The table count has to become 1 first, since the formatted file counts no tables and
         // the entry would not be looked at.
         WriteBE16(&b[size_t(head)], 1);
         WriteBE32(&b[size_t(head + kTableHeaderHeadSize + kTblRecordSlots)], 0x80000000u);
       },
       "table 1 of the table header block at 17920 counts -2147483648 record slots"},
      {"a table counting more record slots than there are record numbers",
       [&](auto& b) {
         WriteBE16(&b[size_t(head)], 1);
         WriteBE32(&b[size_t(head + kTableHeaderHeadSize + kTblRecordSlots)],
                   UInt32(kMaxRecordNumbers + 1));
       },
       "counts 16777217 record slots"},
      {"a file cut short by a block", [](auto& b) { b.resize(18048 - 128); }, "cut short"},
      // The stored end agrees with the size; the bitmap's last block does not.
      {"a file cut short by a byte of the last block its bitmap marks",
       [](auto& b) { b.resize(18048 - 1); },
       "ends at offset 18047 but its allocation bitmaps mark the blocks up to offset 18048"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> bytes = sound;
    c.damage(bytes);
    // The file is made anew because PutFileBytes writes from the start and never shortens a file.
    // Without this the cut-off cases would keep their old tail and open without complaint.
    ASSERT_EQ(FSDeleteObject(Ref("Base.Q7D")), noErr);
    ASSERT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'Q7DT'), noErr);
    PutFileBytes("Base.Q7D", bytes);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), kErrDamagedDataFile);
    EXPECT_NE(DataFileDamage().find(c.said), std::string::npos) << DataFileDamage();
    EXPECT_FALSE(DataFile().open);
    // The comparison covers length as well as content, so a refused opening may neither repair,
    // extend nor cut the file.
    EXPECT_EQ(FileBytes("Base.Q7D"), bytes);
  }
  ASSERT_EQ(FSDeleteObject(Ref("Base.Q7D")), noErr);
  ASSERT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'Q7DT'), noErr);
  PutFileBytes("Base.Q7D", sound);
  // The same steps with the undamaged bytes must open, which shows that the refusals come from the
  // damage and not from making the file anew. The successful opening also leaves no damage text
  // from the last refusal.
  EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_TRUE(DataFileDamage().empty());
}
