// A journal is replayed only into the state of the data file it was written
// against: every checkpoint that writes the segments moves the data file's
// generation on, and the journal names it. A copy of the file from before
// the last checkpoint (a backup put back) carries the same identity but an
// older generation: its journal is refused, both files left byte for byte,
// unless the answer sets the journal aside. Files made before generations
// are replayed as they were.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/cache/CacheTestSupport.h"
#include "engine/data/cache/Crc32c.h"
#include "engine/data/cache/JournalRecovery.h"
#include "platform/Endian.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGenerationBlocks = 3;

std::string Round(char round, int n) {
  return std::string(1, round) + " round " + std::to_string(n);
}

class JournalGenerationTest : public CacheFileTest {
 protected:
  void TearDown() override {
    UnmatchedJournalQuestion() = nullptr;
    CacheFileTest::TearDown();
  }

  // The generation a data file holds on disk (segment 1's table entry).
  UInt32 DiskGeneration(const std::string& file) {
    const std::vector<UInt8> bytes = FileBytes(file);
    const SInt64 table =
        OffsetOfAddress(SInt32(platform::ReadBE32(bytes.data() + kHdrSegmentTable)));
    return platform::ReadBE32(bytes.data() + table + kSegGeneration);
  }
  void SetDiskGeneration(const std::string& file, UInt32 generation) {
    std::vector<UInt8> bytes = FileBytes(file);
    const SInt64 table =
        OffsetOfAddress(SInt32(platform::ReadBE32(bytes.data() + kHdrSegmentTable)));
    platform::WriteBE32(bytes.data() + table + kSegGeneration, generation);
    PutFileBytes(file, bytes);
  }
  // The journal's head as a journal made before generations writes it.
  void ClearJournalGeneration(const std::string& file) {
    std::vector<UInt8> bytes = FileBytes(file);
    platform::WriteBE32(bytes.data() + 32, 0);
    platform::WriteBE32(bytes.data() + 36, Crc32c(bytes.data(), 36));
    PutFileBytes(file, bytes);
  }
  bool Holds(const std::string& file, char round) {
    bool all = true;
    for (int n = 0; n < kGenerationBlocks; ++n) {
      const std::string want = Round(round, n);
      all = all && Text(DiskBytes(addresses_[std::size_t(n)], SInt32(want.size()), file), 0,
                        SInt32(want.size())) == want;
    }
    return all;
  }

  // In "orig": round A committed and checkpointed, the data file copied to
  // "backup.Q7D", round B committed and checkpointed, round C committed and
  // acknowledged, then the process ends. Answers the journal's generation.
  UInt32 CrashAfterTwoCheckpoints() {
    fs::create_directories(dir_ + "/orig");
    OpenFreshFile("orig/Base.Q7D");
    const UInt32 opened = DiskGeneration("orig/Base.Q7D");
    EXPECT_NE(opened, 0u) << "the first journal gives the file a generation";
    std::vector<Handle> blocks;
    for (int n = 0; n < kGenerationBlocks; ++n) blocks.push_back(NewPlacedBlock());
    auto round = [&](char r) {
      UInt64 last = 0;
      for (int n = 0; n < kGenerationBlocks; ++n)
        last = Change(blocks[std::size_t(n)], 0, Round(r, n));
      EXPECT_EQ(WaitForDurableCommit(last), noErr);
    };
    round('A');
    EXPECT_EQ(FlushCache(), noErr);
    EXPECT_EQ(DiskGeneration("orig/Base.Q7D"), NextDataFileGeneration(opened));
    EXPECT_EQ(JournalGeneration(), NextDataFileGeneration(opened));
    fs::copy_file(dir_ + "/orig/Base.Q7D", dir_ + "/backup.Q7D");
    round('B');
    EXPECT_EQ(FlushCache(), noErr);
    round('C');
    for (Handle h : blocks) addresses_.push_back(GetCacheHandleAddress(h));
    const UInt32 generation = JournalGeneration();
    Crash();
    return generation;
  }

  std::vector<SInt32> addresses_;
};

TEST_F(JournalGenerationTest, OnlyTheStateTheJournalWasWrittenAgainstTakesItsReplay) {
  const UInt32 journal = CrashAfterTwoCheckpoints();
  const UInt32 backup = DiskGeneration("backup.Q7D");
  ASSERT_EQ(DiskGeneration("orig/Base.Q7D"), journal);
  ASSERT_EQ(NextDataFileGeneration(backup), journal);
  struct Case {
    const char* name;
    bool putBackupBack;
    UInt32 dataGeneration;  // written over the data file's (0: kept)
    bool journalWithout;    // the journal's head as before generations
    bool setAside;          // the operator's answer
    OSErr result;
    char holds;  // the round the data file holds after, '-' when untouched
  };
  const UInt32 none = 0xFFFFFFFF;  // "no generation": written as 0
  const Case cases[] = {
      {"its own data file", false, 0, false, false, noErr, 'C'},
      {"its own data file one generation ahead (a crash before the journal named it)", false,
       NextDataFileGeneration(journal), false, false, noErr, 'C'},
      {"the backup put back", true, 0, false, false, kErrJournalOfOtherFile, '-'},
      {"the backup put back, the journal set aside", true, 0, false, true, noErr, 'A'},
      {"a data file two generations ahead", false,
       NextDataFileGeneration(NextDataFileGeneration(journal)), false, false,
       kErrJournalOfOtherFile, '-'},
      {"a data file without a generation under a journal that names one", false, none, false, false,
       kErrJournalOfOtherFile, '-'},
      {"a data file and journal made before generations", false, none, true, false, noErr, 'C'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ + "/case");
    fs::copy(dir_ + "/orig", dir_ + "/case");
    if (c.putBackupBack)
      fs::copy_file(dir_ + "/backup.Q7D", dir_ + "/case/Base.Q7D",
                    fs::copy_options::overwrite_existing);
    if (c.dataGeneration)
      SetDiskGeneration("case/Base.Q7D", c.dataGeneration == none ? 0 : c.dataGeneration);
    if (c.journalWithout) ClearJournalGeneration("case/Base.Q7W");
    static bool answer = false;
    answer = c.setAside;
    UnmatchedJournalQuestion() = [](const FSRef&, const FSRef&) { return answer; };
    const std::vector<UInt8> data = FileBytes("case/Base.Q7D");
    const std::vector<UInt8> journalBytes = FileBytes("case/Base.Q7W");

    JournalRecoveryReport r;
    EXPECT_EQ(RecoverDataFileJournal(Ref("case/Base.Q7D"), &r), c.result);
    const bool other = c.result != noErr || c.setAside;
    EXPECT_EQ(r.otherGeneration, other);
    EXPECT_EQ(r.setAside, c.setAside);
    if (c.holds == '-') {
      EXPECT_EQ(FileBytes("case/Base.Q7D"), data);
      EXPECT_EQ(FileBytes("case/Base.Q7W"), journalBytes);
      EXPECT_TRUE(r.refused);
    } else {
      EXPECT_TRUE(Holds("case/Base.Q7D", c.holds));
    }
    if (c.setAside) {
      EXPECT_EQ(FileBytes("case/Base.Q7D"), data);
      EXPECT_FALSE(fs::exists(dir_ + "/case/Base.Q7W"));
      EXPECT_EQ(FileBytes("case/Base.Q7W.set-aside"), journalBytes);
    }
    if (other) {
      EXPECT_EQ(r.journalGeneration, journal);
      EXPECT_EQ(r.dataGeneration, DiskGeneration("case/Base.Q7D"));
    }
  }
  // A journal set aside never takes the name of one set aside before.
  fs::remove_all(dir_ + "/case");
  fs::copy(dir_ + "/orig", dir_ + "/case");
  fs::copy_file(dir_ + "/backup.Q7D", dir_ + "/case/Base.Q7D",
                fs::copy_options::overwrite_existing);
  UnmatchedJournalQuestion() = [](const FSRef&, const FSRef&) { return true; };
  for (const char* name : {"Base.Q7W.set-aside", "Base.Q7W.set-aside-2"}) {
    fs::copy_file(dir_ + "/orig/Base.Q7W", dir_ + "/case/Base.Q7W",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(RecoverDataFileJournal(Ref("case/Base.Q7D")), noErr);
    EXPECT_EQ(FileBytes(std::string("case/") + name), FileBytes("orig/Base.Q7W")) << name;
  }
}

// A replay that passed the check and was cut short may have changed the
// file's generation with its own commits: the next opening replays it again
// without asking (the head names no generation once a replay began). Cut at
// every read and write it makes in turn.
TEST_F(JournalGenerationTest, AReplayCutShortIsRunAgainWhateverItsCommitsLeft) {
  CrashAfterTwoCheckpoints();
  const auto calls = [] {
    return platform::sim::FileReadCalls() + platform::sim::FileWriteCalls();
  };
  fs::copy(dir_ + "/orig", dir_ + "/whole");
  const SInt64 before = calls();
  ASSERT_EQ(RecoverDataFileJournal(Ref("whole/Base.Q7D")), noErr);
  const SInt64 replayCalls = calls() - before;
  bool cutAfterTheMark = false;
  for (SInt32 n = 1; n <= SInt32(replayCalls); ++n) {
    SCOPED_TRACE("call " + std::to_string(n) + " fails");
    fs::remove_all(dir_ + "/case");
    fs::copy(dir_ + "/orig", dir_ + "/case");
    platform::sim::FailFileIOAfter(n);
    const OSErr first = RecoverDataFileJournal(Ref("case/Base.Q7D"));
    platform::sim::FailFileIOAfter(0);
    if (first == noErr) continue;
    const std::vector<UInt8> journal = FileBytes("case/Base.Q7W");
    ASSERT_GE(journal.size(), std::size_t(kJournalHeadSize));
    if (platform::ReadBE32(journal.data() + 32) == 0) {
      // The replay began: whatever generation its commits left.
      cutAfterTheMark = true;
      SetDiskGeneration("case/Base.Q7D", 12345);
    }
    JournalRecoveryReport r;
    EXPECT_EQ(RecoverDataFileJournal(Ref("case/Base.Q7D"), &r), noErr);
    EXPECT_FALSE(r.otherGeneration);
    EXPECT_TRUE(Holds("case/Base.Q7D", 'C'));
  }
  EXPECT_TRUE(cutAfterTheMark);
}

}  // namespace
