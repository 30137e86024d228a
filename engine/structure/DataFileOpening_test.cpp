#include "engine/structure/DataFileOpening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataFileTestSupport.h"
#include "engine/data/DataResources.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/SortOrderSettings.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"
#include "platform/Files.h"

namespace {

class DataFileOpeningTest : public DataFileTest {
 protected:
  void SetUp() override {
    current_ = this;
    DataFileTest::SetUp();
    engine_structure::ResetForTests();
    alerts_.clear();
    OpeningHooks().alert = [](SInt16 list, std::vector<SInt16> items, const std::string&) {
      current_->alerts_.push_back({list, items.empty() ? SInt16(0) : items.back()});
    };
  }
  void TearDown() override {
    CloseStructure();
    engine_structure::ResetForTests();
    AllocationHooks().segmentGrowth = nullptr;
    DataFileTest::TearDown();
  }
  OSErr Open(bool* rebuild = nullptr, SInt16* index = nullptr) {
    bool r = false;
    SInt16 i = 0;
    OSErr err = OpenDataFile(Ref("Base.Q7D"), false, rebuild ? rebuild : &r, index ? index : &i);
    return err;
  }
  // A structure file beside the data file: the base file whose preferences
  // the opening reads and writes.
  void MakeStructure() {
    InitPseudoResources();
    structure_ = CreatePseudoResFile(platform::ColonPathFromPosix(Ref("Base.Q7B").posixPath),
                                     'Q706', 'BAS5');
    ASSERT_GT(structure_, 0);
    SetBaseFile(FindPseudoResFile(structure_));
  }
  void CloseStructure() {
    if (structure_ <= 0) return;
    SetBaseFile(nullptr);
    ClosePseudoResFile(structure_, false);
    structure_ = 0;
  }
  void PatchHeader16(SInt32 offset, SInt16 value) {
    std::vector<UInt8> f = FileBytes("Base.Q7D");
    platform::WriteBE16(f.data() + offset, UInt16(value));
    PutFileBytes("Base.Q7D", f);
  }

  std::vector<std::pair<SInt16, SInt16>> alerts_;  // list, last item
  SInt16 structure_ = 0;
  // The test running, for the hooks (plain functions).
  static inline DataFileOpeningTest* current_ = nullptr;
};

TEST_F(DataFileOpeningTest, StateWordDecidesWhetherTheOpeningGoesOn) {
  struct Case {
    UInt8 state;
    SInt16 value;
    OSErr expected;
    bool reset;
    std::pair<SInt16, SInt16> alert;  // {0, 0}: none
  } cases[] = {
      {0, -1, noErr, false, {0, 0}},
      {1, 0, kOpenCancelled, false, {30, 6}},
      {2, 0, noErr, true, {30, 9}},
      {3, 1, noErr, true, {30, 10}},
      {4, 2, kOpenCancelled, false, {144, 7}},
      {5, 0, kOpenCancelled, false, {171, 5}},
      {7, 0, kOpenCancelled, false, {171, 5}},
      {8, 0, noErr, true, {30, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    alerts_.clear();
    ASSERT_EQ(FormatOne(), noErr);
    ASSERT_EQ(SetDataFileState(c.state, c.value), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
    SInt16 index = 0;
    EXPECT_EQ(Open(nullptr, &index), c.expected);
    EXPECT_EQ(DataFile().open, c.expected == noErr);
    if (c.alert.first) {
      ASSERT_EQ(alerts_.size(), 1u);
      EXPECT_EQ(alerts_[0], c.alert);
    } else {
      EXPECT_TRUE(alerts_.empty());
    }
    std::vector<UInt8> f;
    EXPECT_EQ(CloseDataSegments(), noErr);
    f = FileBytes("Base.Q7D");
    EXPECT_EQ(f[4], c.reset || c.state == 0 ? 0 : c.state);
    EXPECT_EQ(index, 0);  // no index header 1 exists here
  }
}

// A segment that opens only for reading (writes refused): the structure's
// 'RWDB' -1 at 0 refuses the data file with alert 400/18 before anything
// is written; without the preference, or at 1, the check lets it through.
TEST_F(DataFileOpeningTest, AReadOnlySegmentIsRefusedWhenTheStructureSaysSo) {
  struct Case {
    const char* name;
    SInt32 setting;  // -1: no preference
    bool refused;
  } cases[] = {
      {"no preference", -1, false},
      {"allowed", 1, false},
      {"refused", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    ASSERT_EQ(FormatOne(), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
    MakeStructure();
    if (c.setting >= 0) {
      ASSERT_EQ(WritePrefLong('RWDB', -1, c.setting), noErr);
    }
    const std::vector<UInt8> before = FileBytes("Base.Q7D");
    platform::sim::RefuseWriteOpens(true);
    const OSErr err = Open();
    platform::sim::RefuseWriteOpens(false);
    const bool alerted = std::find(alerts_.begin(), alerts_.end(),
                                   std::pair<SInt16, SInt16>{400, 18}) != alerts_.end();
    EXPECT_EQ(alerted, c.refused);
    if (c.refused) {
      EXPECT_EQ(err, kOpenRefused);
      EXPECT_FALSE(DataFile().open);
    }
    IgnoreError(CloseDataSegments(), "the next case formats the file again");
    EXPECT_EQ(FileBytes("Base.Q7D"), before);
    CloseStructure();
  }
}

// A state word left by a restore: a pending restore that asks is integrated
// only when its dialog is accepted, else the opening fails with 666 and the
// file is left as it was; one marked to run unasked is integrated at once.
TEST_F(DataFileOpeningTest, APendingRestoreIsIntegratedOnlyWhenAcceptedOrUnasked) {
  struct Case {
    PendingRestore pending;
    bool accept;
    OSErr expected;
    bool integrated;
  } cases[] = {
      {kNoPendingRestore, true, kOpenCancelled, false},
      {kPendingRestoreToConfirm, false, kOpenRestoreDeclined, false},
      {kPendingRestoreToConfirm, true, noErr, true},
      {kPendingRestoreUnasked, false, noErr, true},
  };
  static PendingRestore pending;
  static bool accept;
  static int integrations;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.pending)) + (c.accept ? " accepted" : " declined"));
    pending = c.pending;
    accept = c.accept;
    integrations = 0;
    OpeningHooks().pendingRestore = [] { return pending; };
    OpeningHooks().confirmRestore = [] { return accept; };
    // The integration leaves a data file with nothing pending.
    OpeningHooks().integratePendingRestore = [] {
      ++integrations;
      pending = kNoPendingRestore;
      return SetDataFileState(0, -1) == noErr;
    };
    ASSERT_EQ(FormatOne(), noErr);
    ASSERT_EQ(SetDataFileState(1, 0), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
    const std::vector<UInt8> before = FileBytes("Base.Q7D");
    EXPECT_EQ(Open(), c.expected);
    EXPECT_EQ(integrations, c.integrated ? 1 : 0);
    EXPECT_EQ(DataFile().open, c.expected == noErr);
    EXPECT_EQ(CloseDataSegments(), noErr);
    if (c.expected == kOpenRestoreDeclined) {
      EXPECT_EQ(FileBytes("Base.Q7D"), before);
    }
  }
}

TEST_F(DataFileOpeningTest, OlderFormatsAreConvertedOnlyWhenAccepted) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  PatchHeader16(kHdrVersion, 2);
  const std::vector<UInt8> before = FileBytes("Base.Q7D");
  EXPECT_EQ(Open(), kOpenRefused);  // nobody accepted: the file is left alone
  EXPECT_EQ(FileBytes("Base.Q7D"), before);
  OpeningHooks().confirmConversion = [](SInt16 v) { return v == 2; };
  // Opened on its own, nothing but the conversion writes to it: the header
  // is of the current format and holds no preferences yet.
  EXPECT_EQ(Open(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  std::vector<UInt8> f = FileBytes("Base.Q7D");
  EXPECT_EQ(platform::ReadBE16(f.data() + kHdrVersion), 3);
  EXPECT_EQ(SInt32(platform::ReadBE32(f.data() + kHdrPrefsAddress)), -1);
  // A structure without a sort order of its own takes the one the
  // converted keys were built with.
  PatchHeader16(kHdrVersion, 2);
  MakeStructure();
  ASSERT_EQ(WritePrefWord('TRI2', -3, -1), noErr);
  EXPECT_EQ(Open(), noErr);
  EXPECT_EQ(CurrentSortOrderCode(true), 2);
  CloseStructure();
  ASSERT_EQ(CloseDataSegments(), noErr);
  PatchHeader16(kHdrVersion, 0);
  EXPECT_EQ(Open(), kOpenRefused);  // format 0 is asked for on its own, and declined here
  ASSERT_FALSE(alerts_.empty());
  EXPECT_EQ(alerts_.back(), (std::pair<SInt16, SInt16>{400, 21}));
  PatchHeader16(kHdrVersion, 9);
  EXPECT_EQ(Open(), kErrRefusedDataFile);
}

TEST_F(DataFileOpeningTest, PairingSortOrderAndIndexValidity) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  PatchHeader16(kHdrIndexValidity, 0);
  bool rebuild = false;
  EXPECT_EQ(Open(&rebuild), noErr);
  EXPECT_TRUE(rebuild);
  ASSERT_EQ(CloseDataSegments(), noErr);
  EXPECT_EQ(platform::ReadBE16(FileBytes("Base.Q7D").data() + kHdrIndexValidity), 1);

  OpeningHooks().checkPairing = [](bool, const FSRef&) { return OSErr(kOpenPairingRefused); };
  EXPECT_EQ(Open(), kOpenPairingRefused);
  EXPECT_FALSE(DataFile().open);
  OpeningHooks().checkPairing = [](bool, const FSRef&) { return OSErr(noErr); };
  OpeningHooks().checkSortOrderChange = [](bool) { return SInt16(1); };
  EXPECT_EQ(Open(), kOpenRefused);
  EXPECT_FALSE(DataFile().open);
  OpeningHooks().checkSortOrderChange = [](bool) { return SInt16(2); };
  rebuild = false;
  EXPECT_EQ(Open(&rebuild), noErr);
  EXPECT_TRUE(rebuild);
}

// Every refusal of the opening comes before its first write: the file
// system sees no call that changes a file, not even a write test, for the
// data file or its journal.
TEST_F(DataFileOpeningTest, ARefusedOpeningMakesNoCallThatChangesAFile) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(Open(), noErr);  // it gets its journal
  ASSERT_EQ(CloseDataSegments(), noErr);
  struct Case {
    const char* name;
    std::function<void()> refuse;
    OSErr expected;
  };
  const Case cases[] = {
      {"another structure's",
       [] {
         OpeningHooks().checkPairing = [](bool, const FSRef&) {
           return OSErr(kOpenPairingRefused);
         };
       },
       kOpenPairingRefused},
      {"keys of another sort order",
       [] { OpeningHooks().checkSortOrderChange = [](bool) { return SInt16(1); }; }, kOpenRefused},
      {"the server's own checks",
       [] { OpeningHooks().checkBeforeWriting = [] { return OSErr(kOpenRefused); }; },
       kOpenRefused},
      {"a state word that stops the opening", [&] { PatchHeader16(kHdrState, 0x0100); },
       kOpenCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_structure::ResetForTests();
    c.refuse();
    platform::sim::RecordFileChanges(true);
    EXPECT_EQ(Open(), c.expected);
    std::string calls;
    for (const platform::sim::FileChange& change : platform::sim::RecordedFileChanges())
      calls += " " + change.call + " " + change.path;
    platform::sim::RecordFileChanges(false);
    EXPECT_EQ(calls, "");
    EXPECT_FALSE(DataFile().open);
  }
}

TEST_F(DataFileOpeningTest, CreateAddSegmentsAndGrowByNewSegments) {
  OpeningHooks().chooseNewDataFile = [](std::vector<NewSegmentSpec>*) { return OSErr(1); };
  EXPECT_EQ(CreateDataFile(), kOpenCancelled);
  static FSRef base;
  base = Ref("Base.Q7D");
  OpeningHooks().chooseNewDataFile = [](std::vector<NewSegmentSpec>* s) {
    s->push_back({base, 64 * 1024});
    return OSErr(noErr);
  };
  ASSERT_EQ(CreateDataFile(), noErr);
  FSRef companion;
  ASSERT_EQ(DataResFileRefFor(Ref("Base.Q7D"), &companion), noErr);
  EXPECT_EQ(FSRefExists(companion), noErr);
  EXPECT_EQ(CreateDataFile(), dupFNErr);  // the chosen file is the open data file

  FSRef proposed;
  ASSERT_EQ(NewSegmentFilePath(1, &proposed), noErr);
  EXPECT_EQ(FSRefGetName(proposed), "Base.Q7S");
  OpeningHooks().growByNewSegment = [] { return true; };
  InstallSegmentGrowth();
  SInt32 last = kNoDataAddress;
  for (int i = 0; i < 40 && (last == kNoDataAddress || SegmentOfAddress(last) < 2); ++i) {
    last = AllocateDataFileSpaceGrow(40 * 1024);
    ASSERT_NE(last, kNoDataAddress) << i;
  }
  EXPECT_EQ(SegmentOfAddress(last), 2);  // segment 1 was full at 64 KB
  EXPECT_TRUE(AddDataSegment());
  EXPECT_EQ(DataFile().segments.size(), 3u);
  EXPECT_EQ(FSRefGetName(DataFile().segments[1].file), "Base.Q7S");
  EXPECT_EQ(FSRefGetName(DataFile().segments[2].file), "Base2.Q7S");
}

TEST_F(DataFileOpeningTest, MovedSegmentIsFoundBesideTheDataFileWhenAllowed) {
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(FSCreateFolderPath(Ref("far")), noErr);
  ASSERT_EQ(AddDataSegmentFile(Ref("far/Base.Q7S"), 0), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(std::rename(Ref("far/Base.Q7S").posixPath.c_str(), Ref("Base.Q7S").posixPath.c_str()),
            0);
  EXPECT_EQ(Open(), fnfErr);
  SetFindMovedSegmentsByName(true);
  EXPECT_EQ(Open(), noErr);
  SetFindMovedSegmentsByName(false);
  ASSERT_EQ(CloseDataSegments(), noErr);
  EXPECT_EQ(Open(), noErr);  // the new path was written to the segment table
  EXPECT_EQ(FSRefGetName(DataFile().segments[1].file), "Base.Q7S");
}

// Segment 1 filled to the last block that ordinary allocations may take:
// the growth still writes the larger segment table there (where the opening
// looks for it), again and again, and the file reopens with every segment.
// Refused growth leaves one sound segment and answers dskFulErr.
TEST_F(DataFileOpeningTest, AFullFirstSegmentStillListsEachNewSegment) {
  struct Case {
    const char* name;
    SInt32 limit;    // segment 1's maximum size
    bool allowed;    // 'SGGA'
    SInt32 growths;  // segments added one after the other
  } cases[] = {
      {"a 1 MB segment grows to the most segments", 1 << 20, true, kMaxSegments - 1},
      {"a 256 KB segment keeps room for a few", 256 << 10, true, 8},
      {"growth not allowed", 256 << 10, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_structure::ResetForTests();
    static bool allowed;
    allowed = c.allowed;
    OpeningHooks().growByNewSegment = [] { return allowed; };
    OpeningHooks().segmentBaseName = [] { return std::string("Base"); };
    InstallSegmentGrowth();
    for (const char* name : {"Base.Q7D", "Base.Q7W", "Base.Q7S"})
      std::remove(Ref(name).posixPath.c_str());
    for (SInt32 n = 2; n <= kMaxSegments; ++n)
      std::remove(Ref("Base" + std::to_string(n) + ".Q7S").posixPath.c_str());
    ASSERT_EQ(FormatOne("Base.Q7D", c.limit), noErr);
    SInt32 blocks = 0;
    while (AllocateDataFileSpace(128) != kNoDataAddress) ++blocks;
    ASSERT_EQ(LastFileError(), dskFulErr);
    ASSERT_GT(blocks, c.limit / 128 * 3 / 4) << "ordinary allocations kept out of segment 1";
    EXPECT_EQ(AllocateDataFileSpace(128), kNoDataAddress) << "segment 1 is full";

    // Larger than the old table's block, which the growth frees in segment 1.
    const SInt32 grown = AllocateDataFileSpaceGrow(4096);
    if (!c.allowed) {
      EXPECT_EQ(grown, kNoDataAddress);
      EXPECT_EQ(LastFileError(), dskFulErr);
      EXPECT_EQ(FSRefExists(Ref("Base.Q7S")), fnfErr) << "no segment file is made";
    } else {
      ASSERT_NE(grown, kNoDataAddress) << LastFileError();
      EXPECT_EQ(SegmentOfAddress(grown), 2);
      for (SInt32 g = 1; g < c.growths; ++g) ASSERT_TRUE(AddDataSegment()) << "growth " << g + 1;
    }
    const size_t segments = size_t(1 + c.growths);
    ASSERT_EQ(DataFile().segments.size(), segments);
    ASSERT_EQ(CloseDataSegments(), noErr);

    ASSERT_EQ(Open(), noErr);
    EXPECT_EQ(DataFile().segments.size(), segments);
    const SInt32 table = SInt32(platform::ReadBE32(DataFile().header + kHdrSegmentTable));
    EXPECT_EQ(SegmentOfAddress(table), 1);
    EXPECT_LE(OffsetOfAddress(table) + GetSegmentTableSize(), c.limit);
    // The table's block is allocated and no one else's.
    EXPECT_EQ(FreeDataFileSpace(table, GetSegmentTableSize()), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
  }
}

}  // namespace
