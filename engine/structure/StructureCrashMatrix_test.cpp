// The crash matrix of the structure side: a child process makes the writes
// that follow the structure (table headers added one by one and through the
// opening's matching, a segment added) or writes a changed structure file
// back, and is ended at its n-th file write, for every n. The parent then
// opens what is left as the opening does and checks it is whole: the data
// file holds at least every acknowledged table, each with its own zeroed
// record address block that no later allocation hands out again; the
// structure file holds its old resources or its new ones, never a mix.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "engine/data/TableGlobals.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/CrashChildSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/structure/CPseudoResFile.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/TableStructureTestSupport.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

using namespace structtest;

namespace {

// The child reports kDone when a step has returned and kAcked only when its commit is durable. The
// gap between them is what the parent may find either way after a crash.
enum Kind : SInt32 { kDone = 1, kAcked = 2, kTotalWrites = 3 };
struct Message {
  SInt32 kind;
  SInt32 step;
  SInt32 value;
};

// --- Table headers and segments ----------------------------------------------

constexpr int kTableSteps = 8;
// The segment is added in the middle of the steps, so some crash points fall before it exists,
// some during its creation and some after it.
constexpr int kSegmentStep = 5;
constexpr SInt32 kBlockSize = kRecordAddressIndexBlockSize;

// One image of a freshly formatted data file is kept in base_, and every case starts from it. The
// child does the writes and the parent judges what is left, so a crash never takes the test itself
// down.
class StructureCrashMatrixTest : public CacheFileTest,
                                 public ::testing::WithParamInterface<CrashMode> {
 protected:
  void SetUp() override {
    CacheFileTest::SetUp();
    StructureIndexServices() = IndexServices{};
    ASSERT_EQ(FormatOne(), noErr);
    // The file is closed before its bytes are taken, so the image is a data file at rest.
    ASSERT_EQ(CloseDataSegments(), noErr);
    base_ = FileBytes("Base.Q7D");
  }
  void TearDown() override {
    OpenTableStructures().Clear();
    StructureIndexServices() = IndexServices{};
    CacheFileTest::TearDown();
  }

  static void Send(int fd, const Message& m) { SendToParent(fd, m); }

  // Step s leaves s tables: odd steps through the opening's matching of a
  // structure that gained a table, even ones through AddTableHeader alone.
  [[noreturn]] void RunTableChild(int fd, SInt32 crashAfterWrites) {
    platform::sim::ResetFileHooks();
    // The counter is armed before the file is attached, so writes made by attaching and by opening
    // the journal are crash points too. A value of 0 lets the child run to its end.
    EndChildAfterWrites(crashAfterWrites, mode_);
    // Every place has its own exit code, so a failure of the child tells where it happened; a
    // failing third step, for instance, exits with 13.
    if (AttachDataFile(Ref("Base.Q7D"), false) != noErr) _exit(4);
    if (OpenCacheJournal(Ref("Base.Q7D")) != noErr) _exit(5);
    for (int s = 1; s <= kTableSteps; ++s) {
      if (s % 2 == 1) {
        // The even steps add a header without a structure, so the list lags behind. At step 3 it
        // holds one table and the file two; two are appended, and the matching then has one header
        // to add.
        while (OpenTableStructures().Count() < s)
          OpenTableStructures().Append(
              std::make_unique<TableStructure>(TableImage({{"Id", kFieldLongint}}, 1)), "T");
        if (MatchDataFileToStructure(false) != noErr) _exit(10 + s);
      } else if (AddTableHeader() != noErr) {
        _exit(10 + s);
      }
      if (s == kSegmentStep && AddDataSegmentFile(Ref("Base2.Q7S"), 0) != noErr) _exit(6);
      // This goes out before the wait for the commit, so a child ended during the wait has
      // reported the step as done but not as acknowledged.
      Send(fd, {kDone, s, DataTableCount()});
      if (WaitForDurableCommit(RunningProcessLastCommit()) != noErr) _exit(7);
      Send(fd, {kAcked, s, 0});
      // Steps 3 and 6 also flush the cache, which puts such writes between the steps and not only
      // at the closing.
      if (s % 3 == 0 && FlushCache() != noErr) _exit(8);
    }
    if (CheckpointAndCloseDataFile() != noErr) _exit(9);
    // The total is taken after the checkpoint and the closing, so their writes are among the crash
    // points as well.
    Send(fd, {kTotalWrites, 0, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }

  struct Outcome {
    int lastDone = 0, lastAck = 0;
    // It stays -1 unless the child came to its end and sent the total.
    SInt32 totalWrites = -1;
    bool exitedNormally = false;
  };

  Outcome RunTableCase(SInt32 crashAfterWrites) {
    // Journal, segment and data file of the previous case are removed, as a leftover journal would
    // be replayed onto the fresh file.
    for (const char* name : {"Base.Q7W", "Base2.Q7S", "Base.Q7D"})
      IgnoreError(FSDeleteObject(Ref(name)), "the file may well not be there");
    EXPECT_EQ(FSCreateFile(Ref("Base.Q7D"), 'Q706', 'dat5'), noErr);
    PutFileBytes("Base.Q7D", base_);
    // The child starts with a copy of the parent's memory, so the list must be empty before it is
    // started; otherwise step 1 would find tables already in it.
    OpenTableStructures().Clear();
    const ChildRun<Message> run =
        RunCrashChild<Message>([&](int fd) { RunTableChild(fd, crashAfterWrites); });
    Outcome out;
    for (const Message& m : run.messages) {
      if (m.kind == kDone) out.lastDone = m.step;
      if (m.kind == kAcked) out.lastAck = m.step;
      if (m.kind == kTotalWrites) out.totalWrites = m.value;
    }
    out.exitedNormally = run.exitedNormally;
    return out;
  }

  // Opens the file as the opening does; answers its table count.
  int VerifyTables(const Outcome& out) {
    // Recovery has to come before the attaching, because only then does the data file hold what
    // the journal had made durable.
    EXPECT_EQ(RecoverDataFileJournal(Ref("Base.Q7D")), noErr);
    EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr);
    if (!DataFile().open) return -1;
    EXPECT_EQ(DataFile().header[kHdrState], 0) << "state word left set";
    const int tables = DataTableCount();
    EXPECT_GE(tables, out.lastAck) << "an acknowledged table was lost";
    // One more than the last reported step is allowed, since a crash can fall after a step became
    // durable but before its message went out. With step 4 acknowledged and step 5 done, 4 to 6
    // tables are right.
    EXPECT_LE(tables, out.lastDone + 1);
    if (DataFile().segments.size() > 1) {
      EXPECT_EQ(FSRefExists(Ref("Base2.Q7S")), noErr) << "the file names a segment that is gone";
    }
    // Every table has a block of its own, zeroed; the header block lies
    // apart from them; new space never overlaps any of them.
    std::vector<std::pair<SInt64, SInt64>> used;
    const SInt32 headerBlock = SInt32(platform::ReadBE32(DataFile().header + kHdrTableHeaders));
    used.emplace_back(OffsetOfAddress(headerBlock),
                      OffsetOfAddress(headerBlock) + SInt64(DataFile().tableHeaders.size()));
    for (int t = 1; t <= tables; ++t) {
      SCOPED_TRACE("table " + std::to_string(t));
      // Tables count from 1 while the entries follow the head directly, so table 1 has offset 0
      // behind the head.
      const UInt8* e =
          DataFile().tableHeaders.data() + kTableHeaderHeadSize + kTableHeaderEntrySize * (t - 1);
      const SInt32 block = SInt32(platform::ReadBE32(e + kTblAddressIndexBlock));
      // The buffer is filled with 0xFF, so a read that delivers nothing cannot pass for a zeroed
      // block.
      std::vector<UInt8> bytes(kBlockSize, 0xFF);
      EXPECT_EQ(ReadDataAt(block, bytes.data(), kBlockSize), noErr);
      EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](UInt8 b) { return b == 0; }))
          << "a record address block holds something";
      used.emplace_back(OffsetOfAddress(block), OffsetOfAddress(block) + kBlockSize);
    }
    // Once the ranges are sorted by their start, comparing neighbours is enough to find an
    // overlap. An end is exclusive and may equal the next start.
    std::sort(used.begin(), used.end());
    for (std::size_t i = 1; i < used.size(); ++i)
      EXPECT_LE(used[i - 1].second, used[i].first) << "two blocks share space";
    // Fresh allocations test the free space as it was recovered: if a table's block were still
    // counted as free, one of them could land on it.
    for (int i = 0; i < 6; ++i) {
      const SInt64 at = OffsetOfAddress(AllocateDataFileSpace(kBlockSize));
      for (const auto& [from, to] : used)
        EXPECT_TRUE(at + kBlockSize <= from || at >= to) << "space handed out twice";
    }
    CommitEngineStep();
    // The trial allocations need not reach the file; the cache is dropped, and the next case
    // starts from the base image again.
    DiscardDataFileCache();
    EXPECT_EQ(CloseDataSegments(), noErr);
    return tables;
  }

  std::vector<UInt8> base_;
  CrashMode mode_ = CrashMode::kProcessDeath;
};

TEST_P(StructureCrashMatrixTest, TableHeadersAndSegmentsSurviveEveryCrashPoint) {
  mode_ = GetParam();
  // The run without a crash comes first: it shows that the steps work at all and yields the number
  // of writes to go through.
  const Outcome full = RunTableCase(0);
  ASSERT_TRUE(full.exitedNormally);
  // A handful of writes would make the matrix pass while testing next to nothing.
  ASSERT_GT(full.totalWrites, 10);
  EXPECT_EQ(VerifyTables(full), kTableSteps);
  CrashAtEveryWrite("of table headers", mode_, full.totalWrites,
                    [&](SInt32 n) { return VerifyTables(RunTableCase(n)); });
}

INSTANTIATE_TEST_SUITE_P(BothModes, StructureCrashMatrixTest, ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

// --- The structure file's write-back ------------------------------------------

// The resources of a structure file: (type, id) to bytes.
using Resources = std::map<std::pair<ResType, SInt16>, std::vector<UInt8>>;

std::vector<UInt8> Text(const std::string& s) { return std::vector<UInt8>(s.begin(), s.end()); }

// KEEP has the same 300 bytes in the old set and in the new one, so the comparison also covers a
// resource whose content does not change.
Resources OldResources() {
  Resources r;
  for (SInt16 id = 1; id <= 6; ++id) r[{'TEST', id}] = Text("old " + std::to_string(id));
  r[{'KEEP', 1}] = std::vector<UInt8>(300, 0x5A);
  return r;
}
// Every old resource grown (so each moves), one removed, a new type of many
// entries (so the type list moves too).
Resources NewResources() {
  Resources r = OldResources();
  // The sizes run from 270 bytes for id 1 to 550 for id 5, against five bytes before, so none fits
  // in its old place.
  for (SInt16 id = 1; id <= 5; ++id) r[{'TEST', id}] = std::vector<UInt8>(200 + id * 70, UInt8(id));
  // The old set has 7 resources; with one removed and 60 added the new one has 66.
  r.erase({'TEST', 6});
  for (SInt16 id = 0; id < 60; ++id) r[{'LIST', id}] = Text("entry " + std::to_string(id));
  return r;
}

class StructureWriteBackCrashMatrixTest : public DataFileTest,
                                          public ::testing::WithParamInterface<CrashMode> {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    // mkdtemp writes the final name into this array, so it cannot be a string constant. A folder
    // in memory makes the many runs quick; where it cannot be made, the folder of the base class
    // stays in use.
    char shm[] = "/dev/shm/q7struct.XXXXXX";
    if (mkdtemp(shm)) {
      // The first folder is removed now, because dir_ is about to be overwritten and its name
      // would be lost.
      platform::test::RemoveTempFolder(dir_);
      dir_ = shm;
    }
    InitPseudoResources();
    path_ = platform::ColonPathFromPosix(dir_ + "/Base.Q7B");
    const SInt16 ref = CreatePseudoResFile(path_, 'Q706', 'BAS5');
    ASSERT_NE(ref, 0);
    for (const auto& [key, bytes] : OldResources())
      AddPseudoResource(NewHandleOf(bytes), key.first, key.second);
    ClosePseudoResFile(ref, true);
    ASSERT_EQ(PseudoResError(), noErr);
    base_ = FileBytes("Base.Q7B");
  }
  // A test that stopped early may leave files open. The loop ends because deleting a file also
  // takes it out of the manager's list.
  void TearDown() override {
    while (!PseudoResManager().AllFiles().empty()) delete PseudoResManager().AllFiles().back();
    engine_structure::ResetForTests();
    DataFileTest::TearDown();
  }

  static Handle NewHandleOf(const std::vector<UInt8>& bytes) {
    Handle h = NewHandle(Size(bytes.size()));
    // An empty resource has nothing to copy, and the handle's pointer is not touched.
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    return h;
  }

  [[noreturn]] void RunWriteBackChild(int fd, SInt32 crashAfterWrites) {
    const SInt16 ref = OpenPseudoResFile(path_, false);
    if (ref == 0) _exit(4);
    // The hooks are reset after the opening, so the count starts with the changes and the
    // write-back.
    platform::sim::ResetFileHooks();
    EndChildAfterWrites(crashAfterWrites, GetParam());
    const Resources want = NewResources();
    for (const auto& [key, bytes] : want) {
      Handle h = GetPseudoResource(key.first, key.second, true);
      if (!h) {
        AddPseudoResource(NewHandleOf(bytes), key.first, key.second);
        continue;
      }
      // Resizing may move the block, so the pointer is read from the handle again for the copy and
      // none is kept across the call.
      SetHandleSize(h, Size(bytes.size()));
      std::memcpy(*h, bytes.data(), bytes.size());
      ChangedPseudoResource(h);
    }
    // The wanted set does not contain this resource, so the loop above never meets it and it has
    // to be removed by name.
    RemovePseudoResourceById('TEST', 6, true);
    if (PseudoResError() != noErr) _exit(5);
    // The write-back is made apart from the closing, so its error can be checked before the file
    // is gone.
    UpdatePseudoResFile(ref);
    if (PseudoResError() != noErr) _exit(6);
    ClosePseudoResFile(ref, true);
    Send(fd, {kTotalWrites, 0, SInt32(platform::sim::FileWriteCalls())});
    _exit(0);
  }
  static void Send(int fd, const Message& m) { SendToParent(fd, m); }

  // The file's resources as an opening reads them; false when it is refused.
  bool ReadBack(Resources* found) {
    const SInt16 ref = OpenPseudoResFile(path_, true);
    if (ref == 0) return false;
    CPseudoResFile* file = FindPseudoResFile(ref);
    // Readable resources alone would not show blocks that overlap, so the allocation is checked as
    // well.
    EXPECT_TRUE(file->CheckAllocation(nullptr, nullptr)) << "blocks overlap or ids repeat";
    // The lookup goes by the file's own lists of types and ids, so a leftover or unexpected
    // resource ends up in the result too.
    for (ResType type : file->GetTypes())
      for (SInt16 id : file->GetResourceIds(type)) {
        Handle h = GetPseudoResource(type, id, true);
        if (!h) {
          ADD_FAILURE() << "a listed resource cannot be read";
          continue;
        }
        (*found)[{type, id}] = std::vector<UInt8>(*h, *h + GetHandleSize(h));
      }
    // Closing without writing leaves the file as the crash left it.
    ClosePseudoResFile(ref, false);
    return true;
  }

  std::string path_;
  std::vector<UInt8> base_;
};

TEST_P(StructureWriteBackCrashMatrixTest, EveryCrashPointLeavesTheOldOrTheNewStructureWhole) {
  SInt32 total = -1;
  // The total is unknown until round 0 has run without a crash, hence the separate condition. With
  // a total of 5 the child runs six times: once to the end and once for each write.
  for (SInt32 n = 0; n == 0 || n <= total; ++n) {
    SCOPED_TRACE("ended after write " + std::to_string(n));
    IgnoreError(FSDeleteObject(Ref("Base.Q7B")), "the file may well not be there");
    ASSERT_EQ(FSCreateFile(Ref("Base.Q7B"), 'Q706', 'BAS5'), noErr);
    PutFileBytes("Base.Q7B", base_);
    const ChildRun<Message> run = RunCrashChild<Message>([&](int fd) { RunWriteBackChild(fd, n); });
    if (n == 0) {
      ASSERT_TRUE(run.exitedNormally);
      ASSERT_EQ(run.messages.size(), 1u);
      total = run.messages[0].value;
      ASSERT_GT(total, 0);
    }
    Resources found;
    // The file has to open after every crash point; being refused counts as a failure even when
    // the old resources could still be found in it.
    ASSERT_TRUE(ReadBack(&found)) << "the structure file is refused: " << PseudoResError();
    if (n == 0) {
      EXPECT_EQ(found, NewResources());
    } else {
      // The whole sets are compared, so a file with the new TEST resources but without the LIST
      // entries matches neither and fails.
      EXPECT_TRUE(found == OldResources() || found == NewResources())
          << "the structure file holds " << found.size() << " resources, neither old nor new";
    }
    // The first bad crash point ends the test, and its trace names the write; the later rounds
    // would mostly repeat the same failure.
    if (HasFailure()) return;
  }
  PrintCrashPoints("of the structure file's write-back", GetParam(), total);
  RecordProperty("crash_points", total);
}

INSTANTIATE_TEST_SUITE_P(BothModes, StructureWriteBackCrashMatrixTest,
                         ::testing::ValuesIn(kCrashModes),
                         [](const auto& info) { return CrashModeName(info.param); });

}  // namespace
