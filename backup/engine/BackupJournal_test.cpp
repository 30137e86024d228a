/*
 * Runs the journal against real files in a scratch folder and compares what it wrote byte for
 * byte. The fixture fixes the clock and the date separators, so the expected texts can be spelled
 * out in full. Most tests write entries through one BackupJournal and read the numbered file back;
 * others prepare files of a given name or size first, to drive the choice of number, the move past
 * the limit and the deletion of old files. Making a second BackupJournal on the same path stands
 * for the next opening, since the number is found anew from the folder.
 */
#include "backup/engine/BackupJournal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/system/FileTestFolder.h"
#include "framework/system/VFileError.h"
#include "platform/Clock.h"
#include "platform/Resources.h"

namespace {

// Seconds since midnight, the form BackupMoment takes its time in: 9:30:15 gives 32400 + 1800 + 15
// = 34215.
constexpr SInt32 ClockAt(SInt32 hours, SInt32 minutes = 0, SInt32 seconds = 0) {
  return hours * 3600 + minutes * 60 + seconds;
}

// A scratch folder holding the journal, the resources we ship (the date and
// time texts take their separators from them), and the program's clock
// stopped at 17 March 2026 09:30:15 for the entries stamped with the
// current moment.
class Journal : public FileTestFolder {
 protected:
  void SetUp() override {
    FileTestFolder::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    resources_ = platform::OpenResFileAtPath(resources, fsRdPerm);
    ASSERT_GT(resources_, 0);
    platform::SetClock(&clock_);
    const SInt64 days = DaysFrom1904(2026, 3, 17);
    // The days count from 1904, so the sum is in seconds since then; taking the epoch offset away
    // turns it into the Unix seconds the clock expects.
    clock_.SetUnixSeconds(days * 86400 + ClockAt(9, 30, 15) - platform::kMacEpochOffset);
  }
  void TearDown() override {
    // The program's clock points at clock_, a member of this fixture, so it has to be put back
    // before the fixture goes away.
    platform::SetClock(nullptr);
    // TearDown also runs after a failed assertion in SetUp, when the resource file may not have
    // been opened and resources_ is still 0 or holds a failure.
    if (resources_ > 0) CloseResFile(resources_);
    FileTestFolder::TearDown();
  }
  std::string JournalPath() const { return Colon("Backup Journal.txt"); }
  // Builds the name on its own instead of asking GetJournalFilePath, so a change in the numbering
  // format makes the tests fail.
  std::string Numbered(int n) const {
    char name[64];
    std::snprintf(name, sizeof name, "Backup Journal[%03d].txt", n);
    return name;
  }
  void MakeFileOfSize(const std::string& name, SInt64 size) const {
    WriteFile(name, "");
    // Growing an empty file gives it the wanted size without writing ten megabytes; the added
    // bytes read as zeros.
    std::filesystem::resize_file(Posix(name), std::uintmax_t(size));
  }

  platform::ManualClock clock_;
  SInt16 resources_ = 0;
};

// Day, month, year, while the journal prints month first: 03/17/26. The three moments differ, so a
// line that took the wrong one shows in the text.
const BackupMoment kStart{{17, 3, 2026}, ClockAt(2, 0, 5)};
const BackupMoment kEnd{{17, 3, 2026}, ClockAt(2, 4, 40)};
const BackupMoment kScheduled{{17, 3, 2026}, ClockAt(2)};

// Writes entries of nearly every kind into one file and compares the whole of it, so order, empty
// lines and left-out lines are all checked at once.
TEST_F(Journal, EntriesWriteTheirLinesAsText) {
  BackupJournal journal(JournalPath());
  EXPECT_EQ(journal.GetJournalNumber(), 1);
  EXPECT_FALSE(Exists(Numbered(1))) << "nothing is created before the first entry";

  // One old archive and two old log backups bring out both forms of a name list: on the label's
  // line, and below it with tabs.
  EXPECT_EQ(journal.JournalFullBackup(
                "Disk:Backups:Base[0004].QBK", {"Base[0001].QBK"},
                "Disk:Backups:Base[0004-0003].QBL", {"Base[0000].QBL", "Base[0001-0002].QBL"},
                {"Data-   1", "StructFile"}, {"1.50KB", "1024B"}, kScheduled, kStart, kEnd),
            0);
  // A manual backup: no scheduled moment, no old archives, no log archive,
  // no content list.
  EXPECT_EQ(journal.JournalFullBackup("Disk:Backups:Base[0005].QBK", {}, "", {}, {}, {}, {}, kStart,
                                      kEnd),
            0);
  VFileErrorStack errors;
  auto* error = new VFileError;
  error->SetMessage("OSErr =-34");
  error->SetPath("Disk:Backups:Base[0006].QBK");
  errors.Add(error);
  journal.JournalErrorStack(errors);
  // The empty scheduled moment leaves out its line, and the queued error's message and path follow
  // the reported text.
  EXPECT_EQ(journal.JournalBackupAborted("The archive could not be written.", {}, kStart, kEnd), 0);
  // The error list was emptied by the entry.
  EXPECT_EQ(journal.JournalBackupAborted("The backup was cancelled.", {}, kStart, kEnd), 0);
  EXPECT_EQ(journal.JournalSchedulerStarted(), 0);
  EXPECT_EQ(journal.JournalSchedulerStopped(), 0);
  // The name is given in UTF-8, where the accented letter takes two bytes; the file must hold the
  // single Mac Roman byte 0x8E.
  EXPECT_EQ(journal.JournalLockedRecords({"Invoices", "Caf\xC3\xA9"}, {3, 12}), 0);
  EXPECT_EQ(journal.JournalNewLogFile(kEnd), 0);
  EXPECT_EQ(journal.JournalAutomaticRestore("Disk:Backups:Base[0004].QBK", kStart, kEnd), 0);
  EXPECT_EQ(journal.JournalAutomaticLogIntegration("Disk:Base.Q7L", kStart, kEnd), 0);
  EXPECT_EQ(journal.JournalManualLogIntegration("Disk:Base.Q7L", kStart, kEnd), 0);

  const std::string expected =
      "*** Full Backup\r\n"
      "Creating archive : Disk:Backups:Base[0004].QBK\r\n"
      "Deleting old archive : Base[0001].QBK\r\n"
      "Creating log backup : Disk:Backups:Base[0004-0003].QBL\r\n"
      "Deleting old log backup :\r\n"
      "\tBase[0000].QBL\r\n"
      "\tBase[0001-0002].QBL\r\n"
      "Archive content :\r\n"
      "\tData-   1\t\t1.50KB\r\n"
      "\tStructFile\t\t1024B\r\n"
      "Scheduled : 03/17/26 02:00:00\r\n"
      "Starting : 03/17/26 02:00:05\r\n"
      "Ending : 03/17/26 02:04:40\r\n"
      "\r\n"
      "*** Full Backup\r\n"
      "Creating archive : Disk:Backups:Base[0005].QBK\r\n"
      "Starting : 03/17/26 02:00:05\r\n"
      "Ending : 03/17/26 02:04:40\r\n"
      "\r\n"
      "*** Full Backup aborted\r\n"
      "Error reported : The archive could not be written.\r\n"
      "OSErr =-34\r\n"
      "Disk:Backups:Base[0006].QBK\r\n"
      "Starting : 03/17/26 02:00:05\r\n"
      "Ending : 03/17/26 02:04:40\r\n"
      "\r\n"
      "*** Full Backup aborted\r\n"
      "Error reported : The backup was cancelled.\r\n"
      "Starting : 03/17/26 02:00:05\r\n"
      "Ending : 03/17/26 02:04:40\r\n"
      "\r\n"
      "*** Backup scheduler started.\r\n"
      "At 03/17/26 09:30:15\r\n"
      "\r\n"
      "*** The number of backup try is reached, the backup scheduler is stopped.\r\n"
      "At 03/17/26 09:30:15\r\n"
      "\r\n"
      "*** Integration aborted due to detection of locked record(s).\r\n"
      "\tTable \"Invoices\" have 3 locked record(s).\r\n"
      "\tTable \"Caf\x8E\" have 12 locked record(s).\r\n"
      "At 03/17/26 09:30:15\r\n"
      "\r\n"
      "*** New log file created.\r\n"
      "Starting : 03/17/26 02:04:40\r\n"
      "\r\n"
      "*** Automatic Full Backup Restore\r\n"
      "Archive restored : Disk:Backups:Base[0004].QBK\r\n"
      "Starting : 03/17/26 02:00:05\r\n"
      "Ending : 03/17/26 02:04:40\r\n"
      "\r\n"
      "*** Automatic log integration\r\n"
      "Log file : Disk:Base.Q7L\r\n"
      "Starting : 03/17/26 02:00:05\r\n"
      "Ending : 03/17/26 02:04:40\r\n"
      "\r\n"
      "*** Manual log integration\r\n"
      "Log file : Disk:Base.Q7L\r\n"
      "Starting : 03/17/26 02:00:05\r\n"
      "Ending : 03/17/26 02:04:40\r\n"
      "\r\n";
  EXPECT_EQ(ReadFile(Numbered(1)), expected);
}

// A backup's start and what the next opening found of it.
TEST_F(Journal, TheStartAndTheInterruptionOfABackupWriteTheirLines) {
  BackupJournal journal(JournalPath());
  EXPECT_EQ(journal.JournalBackupStarted("Disk:Backups:Base[0004].QBK", kScheduled, kStart), 0);
  EXPECT_EQ(journal.JournalBackupInterrupted({"Base[0004-0001].QBK", "Base[0004-0002].QBK"},
                                             {"Base[0003].QBL"}),
            0);
  // With nothing removed and nothing kept, only the header and the stamp remain.
  EXPECT_EQ(journal.JournalBackupInterrupted({}, {}), 0);
  EXPECT_EQ(ReadFile(Numbered(1)),
            "*** Full Backup started\r\n"
            "Creating archive : Disk:Backups:Base[0004].QBK\r\n"
            "Scheduled : 03/17/26 02:00:00\r\n"
            "Starting : 03/17/26 02:00:05\r\n"
            "\r\n"
            "*** Full Backup interrupted\r\n"
            "Deleting partial archive :\r\n"
            "\tBase[0004-0001].QBK\r\n"
            "\tBase[0004-0002].QBK\r\n"
            "Keeping log backup : Base[0003].QBL\r\n"
            "At 03/17/26 09:30:15\r\n"
            "\r\n"
            "*** Full Backup interrupted\r\n"
            "At 03/17/26 09:30:15\r\n"
            "\r\n");
}

// Only a start that no other entry follows is an interrupted backup,
// whatever the journal held before it and however long it is.
TEST_F(Journal, TheNewestEntryTellsWhetherABackupWasLeftRunning) {
  // The steps a case can play, in the order it lists them. kLongHistory is one single entry of
  // many lines, not many entries.
  enum Step { kStarted, kFull, kAborted, kInterrupted, kNewLog, kLongHistory };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool leftRunning;
  };
  const Case cases[] = {
      {"no entry yet", {}, false},
      {"a start alone", {kStarted}, true},
      {"a start, then the backup", {kStarted, kFull}, false},
      {"a start, then its failure", {kStarted, kAborted}, false},
      {"a start, then the opening that cleared it", {kStarted, kInterrupted}, false},
      {"a start after a whole backup", {kStarted, kFull, kStarted}, true},
      {"a start after a long history", {kLongHistory, kStarted}, true},
      {"another entry after a start", {kStarted, kNewLog}, false},
      {"a long entry last", {kStarted, kLongHistory}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case, because a journal continues from files it finds and would otherwise read
    // the entries of the case before.
    const std::string folder = "case" + std::to_string(++n);
    ASSERT_TRUE(std::filesystem::create_directory(Posix(folder)));
    BackupJournal journal(Colon(folder + ":Backup Journal.txt"));
    for (Step step : c.steps) {
      switch (step) {
        case kStarted:
          ASSERT_EQ(journal.JournalBackupStarted("Disk:Backups:Base[0002].QBK", {}, kStart), 0);
          break;
        case kFull:
          ASSERT_EQ(journal.JournalFullBackup("Disk:Backups:Base[0002].QBK", {}, "", {}, {}, {}, {},
                                              kStart, kEnd),
                    0);
          break;
        case kAborted:
          ASSERT_EQ(journal.JournalBackupAborted("Error during Backup.", {}, kStart, kEnd), 0);
          break;
        case kInterrupted:
          ASSERT_EQ(journal.JournalBackupInterrupted({"Base[0002].QBK"}, {}), 0);
          break;
        case kNewLog: ASSERT_EQ(journal.JournalNewLogFile(kEnd), 0); break;
        case kLongHistory: {
          // Longer than the tail read for the newest entry.
          std::vector<std::string> names(40, std::string(200, 'n'));
          // Each name makes a line of 203 bytes with its tab and line end, 8120 for the forty; the
          // other lines bring the entry to 8269. The tail is 4 * 2047 = 8188 bytes, so when this
          // entry is last its header lies 81 bytes before the tail's start and no header is found.
          // When a start follows, that short entry fits the tail whole.
          ASSERT_EQ(journal.JournalFullBackup("Disk:Backups:Base[0001].QBK", names, "", {}, {}, {},
                                              {}, kStart, kEnd),
                    0);
          break;
        }
      }
    }
    EXPECT_EQ(journal.LastEntryIsBackupStart(), c.leftRunning);
    // A journal made anew, as the next opening makes it, reads the same.
    EXPECT_EQ(BackupJournal(Colon(folder + ":Backup Journal.txt")).LastEntryIsBackupStart(),
              c.leftRunning);
  }
}

TEST_F(Journal, ALongLineIsCutAndKeepsItsLineEnd) {
  BackupJournal journal(JournalPath());
  const std::string longPath(3000, 'x');
  // An ordinary entry goes first, so the long line is appended to a file that already holds text;
  // its size then marks where the entry under test begins.
  ASSERT_EQ(journal.JournalNewLogFile(kEnd), 0);
  const size_t before = ReadFile(Numbered(1)).size();
  // Empty moments write no date lines, which leaves the header, the cut line and the closing empty
  // line.
  ASSERT_EQ(journal.JournalAutomaticRestore(longPath, {}, {}), 0);
  const std::string text = ReadFile(Numbered(1)).substr(before);
  const std::string cut = "*** Automatic Full Backup Restore\r\n" +
                          ("Archive restored : " + longPath).substr(0, 2045) + "\r\n\r\n";
  EXPECT_EQ(text, cut);
  // The header is 33 characters and its line end 2, so the cut line begins at 35.
  EXPECT_EQ(text.find("\r\n", 35) - 35, 2045u);
}

// The pairs around each unit show that a size has to be exceeded before the unit is used: 1024
// stays in bytes, 1025 is in KB. 5000000000 bytes are about 4.656 GB, which rounding would show as
// 4.66.
TEST(JournalSizes, SizeTexts) {
  const struct {
    const char* count;
    const char* text;
  } cases[] = {
      {"0", "0B"},
      {"1024", "1024B"},
      {"1025", "1.00KB"},
      {"1536", "1.50KB"},
      {"2047", "1.99KB"},  // cut, never rounded up
      {"1048576", "1024.00KB"},
      {"1048577", "1.00MB"},
      {"12845056", "12.25MB"},
      {"1073741825", "1.00GB"},
      {"5000000000", "4.65GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(JournalFormatSize(c.count), c.text) << c.count;
}

TEST_F(Journal, FilesAreNumberedAndMoveOnPastTheLimit) {
  {
    // This journal only creates the first file. The one made after the block has to find number 1
    // from the folder by itself.
    BackupJournal journal(JournalPath());
    ASSERT_EQ(journal.JournalNewLogFile(kEnd), 0);
    EXPECT_TRUE(Exists(Numbered(1)));
  }
  // Exactly at the limit the file is still written to.
  MakeFileOfSize(Numbered(1), kJournalFileLimit);
  BackupJournal journal(JournalPath());
  ASSERT_EQ(journal.JournalNewLogFile(kEnd), 0);
  // The size is checked before the entry is written, so a file exactly at the limit takes one more
  // entry and ends up past it.
  EXPECT_GT(SInt64(std::filesystem::file_size(Posix(Numbered(1)))), kJournalFileLimit);
  EXPECT_FALSE(Exists(Numbered(2)));
  // Past it, the next entry goes to the next number.
  ASSERT_EQ(journal.JournalNewLogFile(kEnd), 0);
  EXPECT_EQ(journal.GetJournalNumber(), 2);
  EXPECT_EQ(ReadFile(Numbered(2)),
            "*** New log file created.\r\nStarting : 03/17/26 02:04:40\r\n\r\n");
}

TEST_F(Journal, ANewJournalContinuesFromTheHighestFileAndKeepsTen) {
  for (int n = 1; n <= 10; ++n) WriteFile(Numbered(n), "old\r\n");
  // Neither of these two names may count. Were the other journal's 012 taken, the number below
  // would be 12 and not 10.
  WriteFile("Backup Journal[notanumber].txt", "");
  WriteFile("Other Journal[012].txt", "");
  // Replaces the tenth file with one a single byte past the limit, so the very first entry has to
  // move on.
  MakeFileOfSize(Numbered(10), kJournalFileLimit + 1);
  BackupJournal journal(JournalPath());
  EXPECT_EQ(journal.GetJournalNumber(), 10);
  ASSERT_EQ(journal.JournalSchedulerStarted(), 0);
  EXPECT_EQ(journal.GetJournalNumber(), 11);
  EXPECT_FALSE(Exists(Numbered(1))) << "moving on to 11 deletes 001";
  for (int n = 2; n <= 11; ++n) EXPECT_TRUE(Exists(Numbered(n))) << n;
  // A gap below the highest number is never written to.
  std::filesystem::remove(Posix(Numbered(5)));
  BackupJournal again(JournalPath());
  // With 5 gone and 11 the highest, the journal must stay at 11 and not fill the gap.
  EXPECT_EQ(again.GetJournalNumber(), 11);
}

TEST_F(Journal, AJournalThatCannotBeOpenedAnswers213) {
  BackupJournal missingFolder(Colon("Gone:Backup Journal.txt"));
  // The constructor does not report the missing folder; the failure shows at the first entry.
  EXPECT_EQ(missingFolder.JournalSchedulerStarted(), kJournalCannotOpen);
  // A file held open for writing elsewhere cannot be opened for the entry.
  BackupJournal journal(JournalPath());
  ASSERT_EQ(journal.JournalNewLogFile(kEnd), 0);
  FSRef file;
  ASSERT_EQ(FSMakeRefFromColonPath(Colon(Numbered(1)), &file), noErr);
  SInt16 held = 0;
  ASSERT_EQ(FSOpenFork(file, fsWrPerm, &held), noErr);
  EXPECT_EQ(journal.JournalSchedulerStopped(), kJournalCannotOpen);
  ASSERT_EQ(FSCloseFork(held), noErr);
  // The same object works again once the file is free: a failed entry leaves nothing behind that
  // blocks the next one.
  EXPECT_EQ(journal.JournalSchedulerStopped(), 0);
}

TEST_F(Journal, EntriesSurviveAPowerCut) {
  // Switched on before the first entry, so the creation of the file is tracked along with the
  // bytes written to it.
  platform::sim::TrackUnsyncedChanges(true);
  BackupJournal journal(JournalPath());
  ASSERT_EQ(journal.JournalNewLogFile(kEnd), 0);
  ASSERT_EQ(journal.JournalSchedulerStarted(), 0);
  const std::string written = ReadFile(Numbered(1));
  for (UInt32 seed = 1; seed <= 4; ++seed) {
    platform::sim::SimulatePowerLoss(seed);
    // Both entries have returned by now, so the file's name and all its text must already be on
    // the disk. This rests on the folder sync after the creation and on the flush at the end of
    // each entry.
    EXPECT_EQ(ReadFile(Numbered(1)), written) << seed;
  }
  // The switch is not part of the fixture, so the test turns it off itself.
  platform::sim::TrackUnsyncedChanges(false);
}

}  // namespace
