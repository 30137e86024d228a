// The data file's opening with a journal that owes it commits: every check
// reads the file as the replay will leave it, a refusal leaves the file and
// its journal byte for byte as they were, and the replay is made only by an
// opening that passes every check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/JournalRecovery.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/ResetForTests.h"
#include "platform/Endian.h"

namespace {

class OpeningJournalTest : public CacheFileTest {
 protected:
  void SetUp() override {
    CacheFileTest::SetUp();
    engine_structure::ResetForTests();
    OpeningHooks().alert = [](SInt16, std::vector<SInt16>, const std::string&) {};
  }
  void TearDown() override {
    engine_structure::ResetForTests();
    CacheFileTest::TearDown();
  }
  OSErr Open(bool* rebuild = nullptr) {
    bool r = false;
    SInt16 index = 0;
    return OpenDataFile(Ref("Base.Q7D"), false, rebuild ? rebuild : &r, &index);
  }
  bool JournalOwes() {
    bool owes = false;
    EXPECT_EQ(DataFileJournalHoldsChanges(Ref("Base.Q7D"), &owes), noErr);
    return owes;
  }
  // A data file opened once, then a commit of text that only its journal
  // holds when the process dies; the text's address.
  SInt32 CrashAfterACommit(const std::string& text) {
    EXPECT_EQ(FormatOne(), noErr);
    EXPECT_EQ(CloseDataSegments(), noErr);
    EXPECT_EQ(Open(), noErr);
    Handle h = NewPlacedBlock();
    if (h == nullptr) return 0;
    const SInt32 address = GetCacheHandleAddress(h);
    EXPECT_GT(WaitForDurableCommit(Change(h, 0, text)) == noErr ? 1 : 0, 0);
    Crash();
    return address;
  }
};

// A data file whose growth a power cut took back after its journal had
// committed a block in the new room (as a version that did not make the
// growth durable left it): the opening replays the journal and gives the
// file back the room of every block in use, so the next opening finds it
// whole rather than cut short.
TEST_F(OpeningJournalTest, TheReplayGivesBackTheRoomAPowerCutTookFromTheFile) {
  const std::string text = "in the room the power cut took";
  ASSERT_EQ(FormatOne(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  ASSERT_EQ(Open(), noErr);
  Handle h = NewPlacedBlock();
  ASSERT_NE(h, nullptr);
  const SInt32 address = GetCacheHandleAddress(h);
  ASSERT_EQ(WaitForDurableCommit(Change(h, 0, text)), noErr);
  // A block taken whose bytes no commit carries yet (a page set aside).
  SInt32 bare = 0;
  {
    EngineStep step;
    bare = AllocateDataFileSpace(4096);
  }
  ASSERT_GT(bare, address);
  ASSERT_EQ(WaitForDurableCommit(RunningProcessLastCommit()), noErr);
  Crash();
  ASSERT_TRUE(JournalOwes());
  ASSERT_EQ(truncate(Ref("Base.Q7D").posixPath.c_str(), off_t(OffsetOfAddress(address))), 0);
  ASSERT_EQ(Open(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  EXPECT_FALSE(JournalOwes());
  ASSERT_EQ(AttachDataFile(Ref("Base.Q7D"), false), noErr) << DataFileDamage();
  std::string stored(text.size(), '\0');
  EXPECT_EQ(ReadDataAt(address, stored.data(), SInt32(stored.size())), noErr);
  EXPECT_EQ(stored, text);
  EXPECT_EQ(CloseDataSegments(), noErr);
}

TEST_F(OpeningJournalTest, ARefusedOpeningLeavesTheFileAndItsJournalAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void()> refuse;  // makes the opening refuse
    std::function<void()> mend;    // what lets the next opening go on
    OSErr expected;
  };
  auto setState = [this](UInt8 state) {
    std::vector<UInt8> f = FileBytes("Base.Q7D");
    f[kHdrState] = state;
    PutFileBytes("Base.Q7D", f);
  };
  const Case cases[] = {
      {"the data file of another structure",
       [] {
         OpeningHooks().checkPairing = [](bool, const FSRef&) {
           return OSErr(kOpenPairingRefused);
         };
       },
       [] { OpeningHooks().checkPairing = [](bool, const FSRef&) { return OSErr(noErr); }; },
       kOpenPairingRefused},
      {"index keys of another sort order, with every index to rebuild",
       [this] {
         std::vector<UInt8> f = FileBytes("Base.Q7D");
         platform::WriteBE16(f.data() + kHdrIndexValidity, 0);
         PutFileBytes("Base.Q7D", f);
         OpeningHooks().checkSortOrderChange = [](bool) { return SInt16(1); };
       },
       [] { OpeningHooks().checkSortOrderChange = [](bool) { return SInt16(0); }; }, kOpenRefused},
      {"an interrupted operation that stops the opening", [&] { setState(1); },
       [&] { setState(2); }, kOpenCancelled},
      {"the server's own last check",
       [] { OpeningHooks().checkBeforeWriting = [] { return OSErr(wrPermErr); }; },
       [] { OpeningHooks().checkBeforeWriting = [] { return OSErr(noErr); }; }, wrPermErr},
  };
  const std::string text = "committed before the crash";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SInt32 address = CrashAfterACommit(text);
    ASSERT_GT(address, 0);
    ASSERT_TRUE(JournalOwes());
    ASSERT_NE(Text(DiskBytes(address, SInt32(text.size())), 0, SInt32(text.size())), text);
    c.refuse();
    const std::vector<UInt8> data = FileBytes("Base.Q7D");
    const std::vector<UInt8> journal = FileBytes("Base.Q7W");

    EXPECT_EQ(Open(), c.expected);
    EXPECT_FALSE(DataFile().open);
    EXPECT_EQ(FileBytes("Base.Q7D"), data);
    EXPECT_EQ(FileBytes("Base.Q7W"), journal);

    c.mend();
    bool rebuild = false;
    ASSERT_EQ(Open(&rebuild), noErr);
    EXPECT_EQ(Text(DiskBytes(address, SInt32(text.size())), 0, SInt32(text.size())), text);
    EXPECT_EQ(DataFile().header[kHdrState], 0);
    EXPECT_EQ(platform::ReadBE16(DataFile().header + kHdrIndexValidity), 1);
    EXPECT_FALSE(JournalOwes());
    ASSERT_EQ(CloseDataSegments(), noErr);
    DiscardDataFileCache();
  }
}

// The attach reads through the writes a journal owes: a header the journal
// rewrites is checked as it will be, and a record only the journal holds is
// read; nothing is written to the file.
TEST_F(OpeningJournalTest, TheChecksReadTheFileAsTheReplayWillLeaveIt) {
  const std::string text = "committed before the crash";
  const SInt32 address = CrashAfterACommit(text);
  ASSERT_GT(address, 0);
  JournalReplayPlan plan;
  ASSERT_EQ(ReadDataFileJournal(Ref("Base.Q7D"), &plan), noErr);
  ASSERT_TRUE(plan.replays);
  EXPECT_GE(plan.report.commitsReplayed, 1);

  // The header on disk is damaged where a pending write covers it.
  std::vector<UInt8> f = FileBytes("Base.Q7D");
  const std::vector<UInt8> header(f.begin(), f.begin() + kDataFileHeaderSize);
  std::vector<PendingDataFileWrite> writes = plan.writes;
  writes.push_back({Ref("Base.Q7D"), 0, header.data(), kDataFileHeaderSize});
  f[10] ^= 0x01;
  PutFileBytes("Base.Q7D", f);
  EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), true), kErrDamagedDataFile);
  SetPendingDataFileWrites(&writes);
  EXPECT_EQ(AttachDataFile(Ref("Base.Q7D"), true), noErr);
  std::vector<UInt8> read(text.size());
  EXPECT_EQ(ReadDataAt(address, read.data(), SInt32(read.size())), noErr);
  EXPECT_EQ(std::string(read.begin(), read.end()), text);
  SetPendingDataFileWrites(nullptr);
  ForgetDataFileUnchanged();
  EXPECT_EQ(FileBytes("Base.Q7D"), f);
}

}  // namespace
