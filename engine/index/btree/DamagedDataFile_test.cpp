// Damaged data files against the opening and the reads that follow it: the
// header, the segment table and the table headers at the attach, then every
// record image and the index's pages. Every copy is refused with an error
// and left as it was, or opens and each read answers its record, its keys or
// an error, without a crash. The opening as a whole (the journal, the checks
// of the file against its structure, the matching of its tables and
// indexes) is one more reader: it refuses a copy untouched, or matches it
// without adding tables to a file whose header was damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/cache/CacheFlush.h"
#include "engine/data/cache/CacheJournal.h"
#include "engine/data/records/RecordStoreTestSupport.h"
#include "engine/data/records/RecordTestSupport.h"
#include "engine/data/records/ResetForTests.h"
#include "engine/index/btree/IndexAccess.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/index/btree/IndexUpkeep.h"
#include "engine/index/btree/ResetForTests.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/Reindexing.h"
#include "platform/DamagedInputs.h"
#include "platform/Endian.h"
#include "platform/TestTempFolder.h"

using namespace recordtest;

namespace {

constexpr UInt32 kCopies = 2000;
constexpr SInt32 kRecords = 40;

class DamagedDataFileTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    RecordStoreTest::SetUp();
    ForgetIndexes();
    people_ = AddTable(SixFieldTable(0));
    ASSERT_EQ(AddIndexHeader(people_, {2}, kFieldLongint, true, &ids_), noErr);
    FieldDescriptor d = S().Field(2);
    d.SetFlags(UInt8(d.Flags() | kFieldIndexed));
    d.SetIndexNumber(SInt16(ids_));
    InstallIndexUpkeep();
  }
  void TearDown() override {
    CommitEngineStep();  // no step may outlive the pool its blocks live in
    engine_records::ResetForTests();
    engine_btree::ResetForTests();
    RecordStoreTest::TearDown();
    engine_base::ResetForTests();
  }
  TableStructure& S() { return *OpenTableStructures().Structure(people_); }

  // Records with a name and a unique id, written out and the file closed.
  std::vector<UInt8> SoundFile() {
    for (SInt32 r = 0; r < kRecords; ++r) {
      EXPECT_EQ(GotoRecord(kNewCurrentRecord, people_), noErr);
      TableState* s = GetTableState(people_);
      FieldValue v;
      v.longValue = 1000 + r;
      EXPECT_EQ(SetRecordFieldValue(S(), *s->record, 2, v), noErr);
      const std::string name = "person " + std::to_string(r);
      v.alpha[0] = UInt8(name.size());
      std::memcpy(v.alpha + 1, name.data(), name.size());
      EXPECT_EQ(SetRecordFieldValue(S(), *s->record, 1, v), noErr);
      EXPECT_EQ(SaveNewRecord(people_), noErr);
    }
    SyncIndexHeader(ids_);
    CommitEngineStep();
    EXPECT_EQ(FlushCache(), noErr);
    Close();
    return FileBytes("Base.Q7D");
  }
  void Close() {
    ForgetIndexes();
    CloseTables();
    EXPECT_EQ(CloseDataSegments(), noErr);
    DiscardDataFileCache();
  }

  SInt16 people_ = 0;
  SInt32 ids_ = 0;
};

struct timespec ModificationTime(const std::string& path) {
  struct stat s {};
  EXPECT_EQ(stat(path.c_str(), &s), 0);
  return s.st_mtim;
}

TEST_F(DamagedDataFileTest, EveryCopyIsRefusedUntouchedOrEachReadAnswers) {
  const std::vector<UInt8> sound = SoundFile();
  // Thousands of copies are written, opened and closed: a memory-backed
  // folder, where the machine has one, keeps their syncs quick.
  char shm[] = "/dev/shm/q7damdata.XXXXXX";
  if (mkdtemp(shm)) {
    platform::test::RemoveTempFolder(dir_);
    dir_ = shm;
  }
  const platform::damage::InputDamager damager(sound, {}, 5);
  const std::string path = dir_ + "/Base.Q7D";
  UInt32 refused = 0, recordErrors = 0, indexErrors = 0;
  for (UInt32 n = 0; n < kCopies; ++n) {
    std::string what;
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    SCOPED_TRACE("copy " + std::to_string(n) + ": " + what);
    IgnoreError(FSDeleteObject(Ref("Base.Q7D")), "the file is made anew");
    ASSERT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'Q7DT'), noErr);
    if (!bytes.empty()) PutFileBytes("Base.Q7D", bytes);
    const struct timespec before = ModificationTime(path);
    const OSErr err = AttachDataFile(Ref("Base.Q7D"), false);
    if (err != noErr) {
      ++refused;
      IgnoreError(CloseDataSegments(), "nothing may be open; the check below says so");
      DiscardDataFileCache();
      EXPECT_EQ(FileBytes("Base.Q7D"), bytes) << "a refused file was written";
      const struct timespec after = ModificationTime(path);
      EXPECT_TRUE(after.tv_sec == before.tv_sec && after.tv_nsec == before.tv_nsec);
      continue;
    }
    OpenRecordLayer();
    for (SInt32 r = 0; r < kRecords; ++r)
      if (GotoRecord(r, people_) != noErr) ++recordErrors;
    if (BTree* tree = IndexTree(ids_)) {
      SInt32 seen = 0;
      const OSErr walked = tree->WalkAscending(
          nullptr, 0, [&](const UInt8*, SInt32) { return ++seen <= kRecords * 4; });
      if (walked != noErr || CheckIndex(ids_) != noErr) ++indexErrors;
    } else {
      ++indexErrors;
    }
    AbandonEngineStep();
    Close();
  }
  std::printf(
      "[ damaged  ] data files: %u copies, %u refused at the opening, %u record reads "
      "and %u index reads answered an error\n",
      kCopies, refused, recordErrors, indexErrors);
  EXPECT_GT(refused, 0u);
}

TEST_F(DamagedDataFileTest, TheWholeOpeningRefusesUntouchedOrMatchesWithoutAddingTables) {
  const std::vector<UInt8> sound = SoundFile();
  char shm[] = "/dev/shm/q7damopen.XXXXXX";
  if (mkdtemp(shm)) {
    platform::test::RemoveTempFolder(dir_);
    dir_ = shm;
  }
  static SInt32 deletions;
  StructureIndexServices().queueIndexDeletion = [](SInt32) { ++deletions; };
  StructureIndexServices().queueIndexBuild = [](SInt16, const std::vector<SInt16>&) {};
  // The structure's sort order is the one the sound file's keys were built with.
  static SInt16 sortOrder;
  const UInt32 tableHeaders = platform::ReadBE32(sound.data() + kHdrTableHeaders);
  sortOrder = SInt16(platform::ReadBE16(sound.data() + OffsetOfAddress(SInt32(tableHeaders)) + 12));
  StructureIndexServices().currentSortOrder = [] { return sortOrder; };
  const platform::damage::InputDamager damager(sound, {}, 11);
  UInt32 refused = 0, matched = 0;
  for (UInt32 n = 0; n < kCopies / 2; ++n) {
    std::string what;
    const std::vector<UInt8> bytes = damager.Make(n, &what);
    SCOPED_TRACE("copy " + std::to_string(n) + ": " + what);
    for (const char* name : {"Base.Q7D", "Base.Q7W"})
      IgnoreError(FSDeleteObject(Ref(name)), "the files are made anew");
    ASSERT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'Q7DT'), noErr);
    if (!bytes.empty()) PutFileBytes("Base.Q7D", bytes);
    bool rebuild = false;
    SInt16 interrupted = 0;
    deletions = 0;
    if (OpenDataFile(Ref("Base.Q7D"), false, &rebuild, &interrupted) != noErr) {
      ++refused;
      IgnoreError(CloseDataSegments(), "nothing may be open; the check below says so");
      DiscardDataFileCache();
      EXPECT_EQ(FileBytes("Base.Q7D"), bytes) << "a refused file was written";
      continue;
    }
    // The structure has the one table the sound file has: a file that
    // opened holds it, so matching adds none over its records.
    EXPECT_EQ(DataTableCount(), 1);
    if (MatchDataFileToStructure(rebuild) == noErr) {
      ++matched;
      EXPECT_EQ(DataTableCount(), 1);
    }
    OpenRecordLayer();
    for (SInt32 r = 0; r < kRecords; ++r) IgnoreError(GotoRecord(r, people_), "any answer will do");
    AbandonEngineStep();
    Close();
  }
  StructureIndexServices() = IndexServices{};
  OpeningHooks() = DataFileOpeningHooks{};
  std::printf("[ damaged  ] whole openings: %u copies, %u refused, %u matched\n", kCopies / 2,
              refused, matched);
  EXPECT_GT(refused, 0u);
  EXPECT_GT(matched, 0u);
}

}  // namespace
