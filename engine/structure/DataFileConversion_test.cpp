#include "engine/structure/DataFileConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/data/records/RecordStore.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/jobs/IndexJobs.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/Version0DataFileTestSupport.h"
#include "platform/Memory.h"

using namespace recordtest;

namespace {

// A record on the table's second address page: the numbers between it and
// the first ones become deleted slots, chained across both pages.
constexpr SInt32 kFarRecord = 5000;
constexpr SInt32 kDeletedRecord = 3;

SInt16 ConversionProcess() { return 1; }
SInt32 IdOfRecord(SInt32 n) { return 100 + n; }
std::string MemoOfRecord(SInt32 n) { return std::string(40 + 97 * (n % 13), char('a' + n % 26)); }

// Where the format-0 file kept its record address pages (16 KB) and its
// index page-address blocks (2 KB): space the conversion frees.
struct OldLayout {
  std::vector<SInt32> recordPages;
  std::vector<SInt32> indexBlocks;
};

// A data file of format 0 with one table: records 0 to 9 but 3 (deleted)
// and kFarRecord, each with a memo, and an index of its Id field.
class DataFileConversionTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    current_ = this;
    RecordStoreTest::SetUp();
    YieldHooks().processNumber = ConversionProcess;
    engine_structure::ResetForTests();
    ForgetIndexes();
    ClearIndexJobs();
    people_ = AddTable(SixFieldTable(0));
    InstallIndexUpkeep();
    for (SInt32 n = 0; n < 10; ++n) Save(n, -1);
    Save(kFarRecord, kFarRecord);
    ASSERT_EQ(DeleteStoredRecord(people_, kDeletedRecord), noErr);
    FieldDescriptor id = S().Field(2);
    id.SetFlags(UInt8(id.Flags() | kFieldIndexed));
    SInt32 index = 0;
    ASSERT_EQ(BuildFieldIndex(people_, {2}, 50, false, &index), noErr);
    CommitEngineStep();
    ASSERT_EQ(FlushCache(), noErr);
    ForgetIndexes();
    CloseTables();
    ASSERT_EQ(CloseDataSegments(), noErr);
    ASSERT_TRUE(version0test::MakeVersion0DataFile(Ref("Base.Q7D")));
    version0_ = FileBytes("Base.Q7D");
    old_ = ReadOldLayout();
    alerts_.clear();
    OpeningHooks().alert = [](SInt16 list, std::vector<SInt16> items, const std::string& text) {
      current_->alerts_.push_back({list, items.empty() ? SInt16(0) : items.back()});
      current_->alertText_ = text;
    };
  }
  void TearDown() override {
    CommitEngineStep();  // no step may outlive the pool its blocks live in
    engine_records::ResetForTests();
    ClearIndexJobs();
    IndexJobHooks() = IndexJobServices{};
    StructureIndexServices() = IndexServices{};
    ForgetIndexes();
    engine_structure::ResetForTests();
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
  }

  TableStructure& S() { return *OpenTableStructures().Structure(people_); }

  // Saves record n (at number `at`, -1 for the next one).
  void Save(SInt32 n, SInt32 at) {
    ASSERT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
    TableState* s = GetTableState(people_);
    FieldValue v;
    v.longValue = IdOfRecord(n);
    ASSERT_EQ(SetRecordFieldValue(S(), *s->record, 2, v), noErr);
    const std::string memo = MemoOfRecord(n);
    Handle text = NewHandle(Size(memo.size()));
    std::memcpy(*text, memo.data(), memo.size());
    v.handle = text;
    ASSERT_EQ(SetRecordFieldValue(S(), *s->record, 6, v), noErr);
    DisposeHandle(text);
    ASSERT_EQ(SaveNewRecord(people_, at), noErr);
    ASSERT_EQ(s->currentRecord, n);
    UnloadCurrentRecord(people_);
  }

  std::map<SInt32, SInt32> Expected() const {
    std::map<SInt32, SInt32> records;
    for (SInt32 n = 0; n < 10; ++n)
      if (n != kDeletedRecord) records[n] = IdOfRecord(n);
    records[kFarRecord] = IdOfRecord(kFarRecord);
    return records;
  }

  OldLayout ReadOldLayout() {
    OldLayout layout;
    EXPECT_EQ(AttachVersion0DataFile(Ref("Base.Q7D"), true), noErr);
    std::vector<UInt8> list(16384);
    const SInt32 block =
        SInt32(platform::ReadBE32(DataTableEntry(people_) + kTblAddressIndexBlock));
    EXPECT_EQ(ReadDataAt(block, list.data(), 16384), noErr);
    for (SInt32 p = 0; p < 4096; ++p)
      if (SInt32 at = SInt32(platform::ReadBE32(list.data() + 4 * p)); at != 0)
        layout.recordPages.push_back(at);
    const SInt32 directory = SInt32(platform::ReadBE32(DataFile().indexHeaders.data() + 8));
    EXPECT_EQ(ReadDataAt(directory, list.data(), 4096), noErr);
    for (SInt32 b = 0; b < 512; ++b)
      if (SInt32 at = SInt32(platform::ReadBE32(list.data() + 4 * b)); at != 0)
        layout.indexBlocks.push_back(at);
    ForgetDataFileUnchanged();
    EXPECT_EQ(layout.recordPages.size(), 2u);
    EXPECT_FALSE(layout.indexBlocks.empty());
    return layout;
  }

  // Converts the file as it stands on disk (format 0), through its journal,
  // and closes it.
  Version0Conversion Convert() {
    Version0Conversion done;
    EXPECT_EQ(AttachVersion0DataFile(Ref("Base.Q7D"), false), noErr);
    EXPECT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(ConvertVersion0DataFile(&done), noErr);
    EXPECT_EQ(CheckpointAndCloseDataFile(), noErr);
    return done;
  }

  // Every pair of the converted file names space that is allocated and
  // named by nothing else, and the old pages and blocks are free: each
  // named range is freed once (a second free of shared space fails), each
  // old one must fail to free. The file is closed unchanged afterwards.
  void ExpectSpaceAccountedFor() {
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    std::vector<std::pair<SInt32, SInt32>> named;
    std::vector<UInt8> list(16384), pairs(32768);
    const SInt32 block =
        SInt32(platform::ReadBE32(DataTableEntry(people_) + kTblAddressIndexBlock));
    ASSERT_EQ(ReadDataAt(block, list.data(), 16384), noErr);
    for (SInt32 p = 0; p < 4096; ++p) {
      const SInt32 page = SInt32(platform::ReadBE32(list.data() + 4 * p));
      if (page == 0) continue;
      named.push_back({page, 32768});
      ASSERT_EQ(ReadDataAt(page, pairs.data(), 32768), noErr);
      for (SInt32 i = 0; i < 4096; ++i) {
        const SInt32 at = SInt32(platform::ReadBE32(pairs.data() + 8 * i));
        const SInt32 size = SInt32(platform::ReadBE32(pairs.data() + 8 * i + 4));
        if (at > 0) {
          EXPECT_GT(size, 14) << "record " << p * 4096 + i << " lost its size";
          named.push_back({at, size});
        }
      }
    }
    for (SInt32 h = 0; h < SInt32(DataFile().indexHeaders.size()) / kIndexHeaderSize; ++h) {
      const SInt32 directory =
          SInt32(platform::ReadBE32(DataFile().indexHeaders.data() + h * kIndexHeaderSize + 8));
      named.push_back({directory, 4096});
      ASSERT_EQ(ReadDataAt(directory, list.data(), 4096), noErr);
      for (SInt32 b = 0; b < 512; ++b) {
        const SInt32 at = SInt32(platform::ReadBE32(list.data() + 4 * b));
        if (at == 0) continue;
        named.push_back({at, 4096});
        ASSERT_EQ(ReadDataAt(at, pairs.data(), 4096), noErr);
        for (SInt32 i = 0; i < 512; ++i) {
          const SInt32 page = SInt32(platform::ReadBE32(pairs.data() + 8 * i));
          const SInt32 size = SInt32(platform::ReadBE32(pairs.data() + 8 * i + 4));
          if (page <= 0) continue;
          UInt8 head[4];
          ASSERT_EQ(ReadDataAt(page, head, 4), noErr);
          EXPECT_EQ(size, version0test::Version0IndexPageSize(head)) << "index page " << page;
          named.push_back({page, size});
        }
      }
    }
    for (const auto& [at, size] : named)
      EXPECT_EQ(FreeDataFileSpace(at, size), noErr)
          << "space at " << at << " is named twice or not allocated";
    for (SInt32 at : old_.recordPages)
      EXPECT_NE(FreeDataFileSpace(at, 16384), noErr) << "old page " << at << " is still in use";
    for (SInt32 at : old_.indexBlocks)
      EXPECT_NE(FreeDataFileSpace(at, 2048), noErr) << "old block " << at << " is still in use";
    ForgetDataFileUnchanged();
  }

  // The file is in the current format, holds every record as it was, keeps
  // its chain of deleted numbers, and its index can be dropped and built
  // again over the new pages.
  void ExpectConverted() {
    ASSERT_NO_FATAL_FAILURE(ExpectSpaceAccountedFor());
    ForgetIndexes();
    ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    EXPECT_EQ(SInt32(platform::ReadBE32(DataFile().header + kHdrPrefsAddress)), -1);
    EXPECT_EQ(SInt32(platform::ReadBE32(DataFile().header + kHdrPrefsLength)), 0);
    OpenRecordLayer();
    const std::map<SInt32, SInt32> expected = Expected();
    EXPECT_EQ(CountTableRecords(people_), SInt32(expected.size()));
    for (const auto& [n, id] : expected) {
      ASSERT_EQ(GotoRecord(n, people_), noErr) << "record " << n;
      FieldValue v;
      EXPECT_EQ(GetRecordFieldValue(S(), *GetTableState(people_)->record, 2, &v), noErr);
      EXPECT_EQ(v.longValue, id) << "record " << n;
      EXPECT_EQ(GetRecordFieldValue(S(), *GetTableState(people_)->record, 6, &v), noErr);
      EXPECT_EQ(std::string(*v.handle, size_t(GetHandleSize(v.handle))), MemoOfRecord(n))
          << "record " << n;
      UnloadCurrentRecord(people_);
    }
    std::vector<UInt8> image;
    EXPECT_EQ(ReadStoredRecordImage(people_, kDeletedRecord, image), kErrRecordDeleted);
    InstallIndexJobServices();
    RematchIndexes(true, false);
    EXPECT_EQ(RebuildFieldIndex(people_, 2), noErr);
    EXPECT_EQ(CheckFieldIndex(people_, 2), 1);
    // The chain of deleted numbers leads on: the last one deleted first.
    Save(kDeletedRecord, -1);
    CommitEngineStep();
    CloseTables();
    ForgetIndexes();
    ClearIndexJobs();
    EXPECT_EQ(CloseDataSegments(), noErr);
  }

  // The file is the format-0 file as it was; the identity and the
  // generation its journal gave it are the only changes (the file may have
  // grown past its end).
  void ExpectStillVersion0() {
    std::vector<UInt8> now = FileBytes("Base.Q7D");
    ASSERT_GE(now.size(), version0_.size());
    now.resize(version0_.size());
    std::memcpy(now.data() + kHdrIdentity, version0_.data() + kHdrIdentity, kDataFileIdentitySize);
    const SInt64 generation =
        OffsetOfAddress(SInt32(platform::ReadBE32(version0_.data() + kHdrSegmentTable))) +
        kSegGeneration;
    ASSERT_LE(generation + 4, SInt64(now.size()));
    std::memcpy(now.data() + generation, version0_.data() + generation, 4);
    EXPECT_TRUE(now == version0_) << "the format-0 file changed";
  }

  SInt16 HeaderVersion() {
    return SInt16(platform::ReadBE16(FileBytes("Base.Q7D").data() + kHdrVersion));
  }

  SInt16 people_ = 0;
  std::vector<UInt8> version0_;
  OldLayout old_;
  std::vector<std::pair<SInt16, SInt16>> alerts_;  // list, last item
  std::string alertText_;
  static inline DataFileConversionTest* current_ = nullptr;
};

TEST_F(DataFileConversionTest, EveryRecordAndIndexMovesToTheCurrentLayout) {
  const Version0Conversion done = Convert();
  EXPECT_EQ(done.tables, 1);
  EXPECT_EQ(done.records, SInt32(Expected().size()));
  EXPECT_EQ(done.indexes, 1);
  EXPECT_EQ(done.unreachable, 0);
  EXPECT_EQ(done.untagged, 0);
  EXPECT_EQ(HeaderVersion(), kDataFileVersion);
  ExpectConverted();
}

// Files of format 0 may keep 64-byte blocks in segment 1, and keep them
// once converted; the new pages are allocated in those blocks.
TEST_F(DataFileConversionTest, AFirstSegmentOf64ByteBlocksIsConvertedAlike) {
  ASSERT_TRUE(version0test::MakeFirstSegmentOf64ByteBlocks(Ref("Base.Q7D")));
  const Version0Conversion done = Convert();
  EXPECT_EQ(done.records, SInt32(Expected().size()));
  EXPECT_EQ(done.indexes, 1);
  ExpectConverted();
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  EXPECT_EQ(DataFile().segments[0].blockSize, 64);
  EXPECT_EQ(CloseDataSegments(), noErr);
}

// A slot whose address names a segment the file does not have becomes a
// deleted slot, at the head of the chain; a record whose header carries
// another file's tag keeps its slot with size 0, so reading it reports it
// damaged instead of reading a wrong length.
TEST_F(DataFileConversionTest, SlotsThatLeadNowhereBecomeDeletedAndForeignTagsDamaged) {
  ASSERT_EQ(AttachVersion0DataFile(Ref("Base.Q7D"), false), noErr);
  const SInt32 page = old_.recordPages[0];
  UInt8 word[4];
  ASSERT_EQ(ReadDataWithin(page, 4 * 6, word, 4), noErr);
  const SInt32 foreign = SInt32(platform::ReadBE32(word));
  UInt8 tag[2] = {0x11, 0x11};
  ASSERT_EQ(WriteDataAt(foreign, tag, 2), noErr);
  platform::WriteBE32(word, UInt32(MakeDataAddress(7, 1 << 20)));
  ASSERT_EQ(WriteDataWithin(page, 4 * 5, word, 4), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);

  const Version0Conversion done = Convert();
  EXPECT_EQ(done.unreachable, 1);
  EXPECT_EQ(done.untagged, 1);
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
  OpenRecordLayer();
  std::vector<UInt8> image;
  EXPECT_EQ(ReadStoredRecordImage(people_, 5, image), kErrRecordDeleted);
  EXPECT_EQ(ReadStoredRecordImage(people_, 6, image), kErrDamagedRecord);
  Save(5, -1);  // the slot made deleted heads the chain
  CloseTables();
  EXPECT_EQ(CloseDataSegments(), noErr);
}

// A conversion that cannot complete (no room for its commit) leaves the
// format-0 file as it was and closed; it converts once there is room.
TEST_F(DataFileConversionTest, AConversionThatCannotCompleteLeavesTheFormat0File) {
  ASSERT_EQ(AttachVersion0DataFile(Ref("Base.Q7D"), false), noErr);
  ASSERT_EQ(OpenCacheJournal(Ref("Base.Q7D")), noErr);
  platform::sim::DiskFullAfterBytes(4096);
  EXPECT_EQ(ConvertVersion0DataFile(), dskFulErr);
  platform::sim::DiskFullAfterBytes(-1);
  EXPECT_FALSE(DataFile().open);
  EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
  ExpectStillVersion0();
  Convert();
  ExpectConverted();
}

// The opening asks before it writes anything: declined, the file stays
// byte for byte and the refusal says what it found and what converts it;
// a file whose addresses name space outside it, or that cannot be written,
// is refused unchanged even when the conversion is accepted; accepted,
// every index is rebuilt.
TEST_F(DataFileConversionTest, TheOpeningConvertsOnlyWhatItWasAllowedToAndCanProve) {
  FSRef journal;
  ASSERT_EQ(JournalFileFor(Ref("Base.Q7D"), &journal), noErr);
  std::vector<UInt8> damaged = version0_;
  // The second record address page's entry in the table's index block.
  {
    ASSERT_EQ(AttachVersion0DataFile(Ref("Base.Q7D"), true), noErr);
    const SInt32 block =
        SInt32(platform::ReadBE32(DataTableEntry(people_) + kTblAddressIndexBlock));
    ForgetDataFileUnchanged();
    platform::WriteBE32(damaged.data() + OffsetOfAddress(block) + 4, UInt32(1 << 30));
  }
  struct Case {
    const char* name;
    bool accept;
    bool damage;
    bool unwritable;  // the file opens for reading only, as on a write-protected disk
    OSErr expected;
    std::pair<SInt16, SInt16> alert;
    const char* says;
  } cases[] = {
      {"declined", false, false, false, kOpenRefused, {400, 21}, "format 0"},
      {"damaged", true, true, false, kOpenRefused, {400, 20}, "outside"},
      {"unwritable", true, false, true, kOpenRefused, {400, 7}, ""},
      {"accepted", true, false, false, noErr, {0, 0}, ""},
  };
  static bool accept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFileBytes("Base.Q7D", c.damage ? damaged : version0_);
    const std::vector<UInt8> before = FileBytes("Base.Q7D");
    accept = c.accept;
    OpeningHooks().confirmConversion = [](SInt16 version) { return version == 0 && accept; };
    OpeningHooks().conversionRemedy = [] { return std::string("Set the conversion on."); };
    alerts_.clear();
    alertText_.clear();
    bool rebuild = false;
    SInt16 interrupted = 0;
    if (c.unwritable) platform::sim::RefuseWriteOpens(true);
    EXPECT_EQ(OpenDataFile(Ref("Base.Q7D"), false, &rebuild, &interrupted), c.expected);
    platform::sim::RefuseWriteOpens(false);
    if (c.expected != noErr) {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0], c.alert);
      EXPECT_NE(alertText_.find(c.says), std::string::npos) << alertText_;
      if (!c.accept) {
        EXPECT_NE(alertText_.find("Set the conversion on."), std::string::npos) << alertText_;
      }
      EXPECT_FALSE(DataFile().open);
      EXPECT_TRUE(FileBytes("Base.Q7D") == before) << "a refused file changed";
      EXPECT_EQ(FSRefExists(journal), fnfErr) << "a refused file got a journal";
      continue;
    }
    EXPECT_TRUE(alerts_.empty());
    EXPECT_TRUE(rebuild);
    EXPECT_EQ(CloseDataSegments(), noErr);
    EXPECT_EQ(HeaderVersion(), kDataFileVersion);
    ExpectConverted();
  }
}

// The conversion ended at each of its writes, by a kill or a power cut:
// after the recovery an opening makes, the file is either the format-0 file
// as it was (its identity aside), which converts again, or the converted
// file whole, and no record is lost. A conversion reported done is never
// undone.
class DataFileConversionCrashTest : public DataFileConversionTest,
                                    public ::testing::WithParamInterface<CrashMode> {
 protected:
  // seed: what a power cut keeps of the unsynced writes (0: drawn from n).
  [[noreturn]] void RunChild(int fd, SInt32 crashAfterWrites, UInt32 seed) {
    if (AttachVersion0DataFile(Ref("Base.Q7D"), false) != noErr) _exit(4);
    if (OpenCacheJournal(Ref("Base.Q7D")) != noErr) _exit(5);
    platform::sim::ResetFileHooks();
    if (seed != 0)
      platform::sim::EndProcessAfterWrites(crashAfterWrites, GetParam(), seed);
    else
      EndChildAfterWrites(crashAfterWrites, GetParam());
    if (ConvertVersion0DataFile() != noErr) _exit(6);
    SendToParent(fd, DurableMessage{kChildDurable, 1});
    if (CheckpointAndCloseDataFile() != noErr) _exit(7);
    SendToParent(fd, DurableMessage{kChildTotalWrites, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  // Runs the conversion ended after write n (0: never) on the format-0
  // file, recovers, checks; answers the version the file holds.
  int AtPoint(SInt32 n, SInt32* totalWrites = nullptr, UInt32 seed = 0) {
    FSRef journal;
    EXPECT_EQ(JournalFileFor(Ref("Base.Q7D"), &journal), noErr);
    IgnoreError(FSDeleteObject(journal), "the journal of the last point may be there");
    PutFileBytes("Base.Q7D", version0_);
    const DurableOutcome out = CollectDurableOutcome(
        RunCrashChild<DurableMessage>([&](int fd) { RunChild(fd, n, seed); }));
    if (totalWrites) *totalWrites = out.totalWrites;
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    const SInt16 version = HeaderVersion();
    if (version == 0) {
      EXPECT_EQ(out.lastDurable, 0) << "a durable conversion was undone";
      ExpectStillVersion0();
      Convert();
    } else {
      EXPECT_EQ(version, kDataFileVersion);
    }
    ExpectConverted();
    return version;
  }
};

TEST_P(DataFileConversionCrashTest, EveryWriteLeavesTheOldFileOrTheConvertedOne) {
  SInt32 total = 0;
  ASSERT_EQ(AtPoint(0, &total), kDataFileVersion);
  ASSERT_GT(total, 0);
  CrashAtEveryWrite("of a format-0 conversion", GetParam(), total,
                    [&](SInt32 n) { return AtPoint(n); });
  if (HasFailure() || GetParam() != CrashMode::kPowerLoss) return;
  // The whole conversion commits in the journal's first write, which a
  // killed process leaves to the kernel: only a power cut can take it
  // back, lost or torn. Cuts right after it fall on both sides.
  std::map<int, int> seen;
  for (UInt32 seed = 1; seed <= 12 && !HasFailure(); ++seed) {
    SCOPED_TRACE("power cut after the commit's write, seed " + std::to_string(seed));
    ++seen[AtPoint(1, nullptr, seed)];
  }
  EXPECT_GT(seen[0], 0) << "no cut left the format-0 file";
  EXPECT_GT(seen[kDataFileVersion], 0) << "no cut kept the conversion";
}

INSTANTIATE_TEST_SUITE_P(BothModes, DataFileConversionCrashTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

}  // namespace
