/*
 * Runs MOVE DOCUMENT, COPY DOCUMENT, CREATE ALIAS, RESOLVE ALIAS and SHOW ON DISK as lines of the
 * language and checks what they leave on disk. Run gives back the error that stopped the line, 0
 * for none, while the OK value and the last reported item show what a method and its user would
 * see. Most tests walk a table of cases over the folders Out and In, so a case has to restore
 * whatever an earlier one moved, overwrote or locked. The later tests also force read and write
 * errors and a power loss through the simulated platform.
 */
#include "language/commands/FileCopyCommands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "language/commands/FileCommandTestSupport.h"
#include "language/core/CommandDispatcher.h"
#include "language/core/LanguageTestSupport.h"

namespace language::commands {
namespace {

using Names = std::vector<std::string>;

class FileCopyCommandsTest : public test::FileCommandFixture {
 protected:
  // Each test starts with two documents in Out and an empty In, so a listing of In shows exactly
  // what a command put there.
  void SetUp() override {
    FileCommandFixture::SetUp();
    MakeFolder("Out");
    MakeFolder("In");
    WriteFile("Out/a.txt", "source bytes");
    WriteFile("Out/old.txt", "old");
  }
  // EXPECT and not ASSERT, which cannot be used in a function that returns a value; after a
  // failure the test goes on with whatever info holds.
  FSCatalogInfo Info(const std::string& name) {
    FSCatalogInfo info;
    EXPECT_EQ(FSGetCatalogInfo(Ref(name), &info), noErr);
    return info;
  }
  void Unlock(const std::string& name) { ASSERT_EQ(FSSetLocked(Ref(name), false), noErr); }
};

// A taken name is refused with dupFNErr, not overwritten. A folder as destination keeps the
// source's name: ":In:" gives In/a.txt.
TEST_F(FileCopyCommandsTest, MovingRenamesInPlaceOrMovesIntoTheDestinationsFolder) {
  struct Case {
    std::string source, destination;
    SInt16 error;
    std::string after;  // where a.txt is afterwards
  } cases[] = {
      {":Out:a.txt", ":Out:b.txt", 0, "Out/b.txt"},
      {":Out:a.txt", "c.txt", 0, "Out/c.txt"},  // a bare name renames in place
      {":Out:a.txt", ":Out:a.txt", 0, "Out/a.txt"},
      {":Out:a.txt", ":In:", 0, "In/a.txt"},
      {":Out:a.txt", Colon("In:d.txt"), 0, "In/d.txt"},
      {Posix("Out/a.txt"), Posix("In/e.txt"), 0, "In/e.txt"},
      {":Out:a.txt", ":Out:old.txt", dupFNErr, "Out/a.txt"},
      {":Out:a.txt", ":Missing:a.txt", fnfErr, "Out/a.txt"},
      {":Out:none.txt", ":In:none.txt", fnfErr, "Out/a.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " -> " + c.destination);
    // Both folders are rebuilt for each case, because a move that succeeded took a.txt away or
    // left it under another name.
    std::filesystem::remove_all(Posix("In"));
    MakeFolder("In");
    std::filesystem::remove_all(Posix("Out"));
    MakeFolder("Out");
    WriteFile("Out/a.txt", "a");
    WriteFile("Out/old.txt", "old");
    // 5 is neither result, so the check below proves that the command set OK itself.
    ProcessOKValue() = 5;
    EXPECT_EQ(Run("MOVE DOCUMENT(" + Q(c.source) + ";" + Q(c.destination) + ")"), c.error);
    EXPECT_EQ(ProcessOKValue(), c.error == 0 ? 1 : 0);
    if (c.error != 0) {
      EXPECT_EQ(LastReport(), "91.109");
    }
    // The one-letter content tells the moved document from old.txt, so a move onto the wrong file
    // would show here or in the next check.
    EXPECT_EQ(ReadFile(c.after), "a");
    EXPECT_EQ(ReadFile("Out/old.txt"), "old");
  }
}

TEST_F(FileCopyCommandsTest, AFolderMovesAndALockedDocumentKeepsItsName) {
  MakeFolder("Out/Sub");
  // In/Renamed does not exist yet, so the last part of the path is the folder's new name: it moves
  // and is renamed in one step.
  ASSERT_EQ(Run("MOVE DOCUMENT(\":Out:Sub:\";\":In:Renamed\")"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Posix("In/Renamed")));

  ASSERT_EQ(FSSetLocked(Ref("Out/a.txt"), true), noErr);
  EXPECT_EQ(Run("MOVE DOCUMENT(\":Out:a.txt\";\":Out:b.txt\")"), fLckdErr);
  EXPECT_TRUE(Exists("Out/a.txt"));
  // With the lock off, the next refusal can come from the volume alone.
  Unlock("Out/a.txt");

  // Folders below Volumes now count as mounted volumes, which makes "Other:a.txt" a full path on
  // another volume. Such a move is refused, not replaced by a copy and a delete.
  platform::sim::SetVolumesFolder(Posix("Volumes"));
  MakeFolder("Volumes/Other");
  EXPECT_EQ(Run("MOVE DOCUMENT(\":Out:a.txt\";\"Other:a.txt\")"), diffVolErr);
  EXPECT_EQ(LastReport(), "91.109");
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_TRUE(Exists("Out/a.txt"));
}

TEST_F(FileCopyCommandsTest, ACopyTakesDataTypeCreatorFlagsModeAndLockButNotDates) {
  ASSERT_EQ(FSSetFinderInfo(Ref("Out/a.txt"), 'TEXT', 'Q7SE', kIsStationery), noErr);
  ASSERT_EQ(FSSetPermissionMode(Ref("Out/a.txt"), 0640), noErr);
  // Moments far in the past, so that a copy dated when it is made cannot match them by chance.
  ASSERT_EQ(FSSetCatalogDates(Ref("Out/a.txt"), 1000000000, 1000000500), noErr);
  // The lock goes on last, after the changes it could refuse.
  ASSERT_EQ(FSSetLocked(Ref("Out/a.txt"), true), noErr);

  ProcessOKValue() = 0;
  ASSERT_EQ(Run("COPY DOCUMENT(\":Out:a.txt\";\":In:copy.txt\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(ReadFile("In/copy.txt"), "source bytes");
  const FSCatalogInfo copy = Info("In/copy.txt");
  EXPECT_EQ(copy.fileType, OSType('TEXT'));
  EXPECT_EQ(copy.fileCreator, OSType('Q7SE'));
  EXPECT_EQ(copy.finderFlags, kIsStationery);
  EXPECT_EQ(copy.permissions, 0640);
  EXPECT_TRUE(copy.locked);
  EXPECT_NE(copy.createDate, 1000000000);
  EXPECT_NE(copy.contentModDate, 1000000500);
  // Only the copy beside the source's folder: no piece of work left behind.
  EXPECT_EQ(Listing("In"), (Names{"copy.txt"}));
  // The copy took the lock too, so both documents need unlocking.
  Unlock("In/copy.txt");
  Unlock("Out/a.txt");
}

// Without the star the replaced document keeps its creation date; with it that date is lost. The
// content is replaced either way.
TEST_F(FileCopyCommandsTest, OntoAnExistingDocumentTheStarDecidesWhatIsKept) {
  struct Case {
    bool star;
    bool keepsCreation;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.star);
    // 20 bytes against the source's 12, so a copy written over the old content without cutting it
    // would leave a visible tail.
    WriteFile("In/old.txt", "a longer old content");
    ASSERT_EQ(FSSetCatalogDates(Ref("In/old.txt"), 1000000000, 1000000000), noErr);
    ProcessOKValue() = 0;
    ASSERT_EQ(
        Run(std::string("COPY DOCUMENT(\":Out:a.txt\";\":In:old.txt\"") + (c.star ? ";*)" : ")")),
        0);
    EXPECT_EQ(ProcessOKValue(), 1);
    EXPECT_EQ(ReadFile("In/old.txt"), "source bytes");
    EXPECT_EQ(Info("In/old.txt").createDate == 1000000000, c.keepsCreation);
    EXPECT_EQ(Listing("In"), (Names{"old.txt"}));
  }
}

TEST_F(FileCopyCommandsTest, ACopyThatCannotBeMadeLeavesTheOldDocumentAndNoNewFile) {
  WriteFile("In/old.txt", "old");
  ASSERT_EQ(FSSetLocked(Ref("In/old.txt"), true), noErr);
  // The star does not override a lock. A folder as the source counts as not found, and a folder as
  // the destination gives dupFNErr, where MOVE DOCUMENT would move into it.
  struct Case {
    std::string line;
    SInt16 error;
  } cases[] = {
      {"COPY DOCUMENT(\":Out:a.txt\";\":In:old.txt\")", fLckdErr},
      {"COPY DOCUMENT(\":Out:a.txt\";\":In:old.txt\";*)", fLckdErr},
      {"COPY DOCUMENT(\":Out:a.txt\";\":Missing:new.txt\")", fnfErr},
      {"COPY DOCUMENT(\":Out:none.txt\";\":In:new.txt\")", fnfErr},
      {"COPY DOCUMENT(\":Out:\";\":In:new.txt\")", fnfErr},
      {"COPY DOCUMENT(\":Out:a.txt\";\":In:\")", dupFNErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ProcessOKValue() = 5;
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(LastReport(), "91.110");
    EXPECT_EQ(ReadFile("In/old.txt"), "old");
    EXPECT_EQ(Listing("In"), (Names{"old.txt"}));
  }
  // Still locked, the document would be refused with fLckdErr before the forced failures below
  // could be reached.
  Unlock("In/old.txt");

  // A read or write failing on the way: the old document stays whole.
  for (SInt32 nth = 1; nth <= 2; ++nth) {
    SCOPED_TRACE(nth);
    platform::sim::FailFileIOAfter(nth);
    EXPECT_EQ(Run("COPY DOCUMENT(\":Out:a.txt\";\":In:old.txt\")"), ioErr);
    // Switched off before the checks, so the forced failure stays confined to the copy.
    platform::sim::FailFileIOAfter(0);
    EXPECT_EQ(ReadFile("In/old.txt"), "old");
    EXPECT_EQ(Listing("In"), (Names{"old.txt"}));
  }
}

TEST_F(FileCopyCommandsTest, TheSameDocumentIsNeverCopiedOntoItself) {
  // The second line names the same file by its POSIX path, so comparing the two written paths
  // would not be enough. The first element is an explicit std::string because all elements of the
  // list must have one type.
  for (const std::string& line :
       {std::string("COPY DOCUMENT(\":Out:a.txt\";\":Out:a.txt\";*)"),
        "COPY DOCUMENT(\":Out:a.txt\";" + Q(Posix("Out/a.txt")) + ";*)"}) {
    SCOPED_TRACE(line);
    ProcessOKValue() = 5;
    // No error stops the method; only OK at 0 tells that nothing was copied.
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(ReadFile("Out/a.txt"), "source bytes");
  }
}

TEST_F(FileCopyCommandsTest, AnAcknowledgedCopySurvivesAPowerCut) {
  // Two full pieces and a short third one of 100 bytes.
  const std::string big(kCopyPieceBytes * 2 + 100, 'x');
  WriteFile("Out/big.txt", big);
  WriteFile("In/old.txt", "old");
  // Static so that the lambda can count without a capture, and reset because a static keeps its
  // value when the test is repeated in one process.
  static int yields = 0;
  yields = 0;
  CommandDispatchSeams().yieldIfSliceExpired = [] { ++yields; };
  for (UInt32 seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    // Tracking has to start before the copy: changes the copy reported as done but had not synced
    // could then be lost in the simulated power cut.
    platform::sim::TrackUnsyncedChanges(true);
    ASSERT_EQ(Run("COPY DOCUMENT(\":Out:big.txt\";\":In:old.txt\")"), 0);
    ASSERT_EQ(ProcessOKValue(), 1);
    platform::sim::SimulatePowerLoss(seed);
    platform::sim::TrackUnsyncedChanges(false);
    EXPECT_EQ(ReadFile("In/old.txt"), big);
    EXPECT_EQ(Listing("In"), (Names{"old.txt"}));
    // Puts the old content back, or the next seed could pass on the copy made by this one.
    WriteFile("In/old.txt", "old");
  }
  // Each copy yields after each of its three pieces, and the dispatcher once
  // after the command.
  EXPECT_EQ(yields, 3 * (3 + 1));
}

TEST_F(FileCopyCommandsTest, AnAliasRefersToADocumentOrAFolderAndResolvesToItsPath) {
  MakeFolder("Out/Sub");
  // A folder resolves to a path ending in ':'. In the last case no alias is made, yet resolving
  // the ordinary document found there gives its own path and sets OK to 1.
  struct Case {
    std::string target, alias;
    bool made;
    std::string resolved;  // the colon path below the scratch folder; "" none
  } cases[] = {
      {":Out:a.txt", ":In:to-a", true, "Out:a.txt"},
      {":Out:Sub:", ":In:to-sub", true, "Out:Sub:"},
      {"Out", "to-out", true, "Out:"},
      {":Out:none.txt", ":In:to-none", false, ""},
      {":Out:a.txt", ":Missing:to-a", false, ""},
      {":Out:a.txt", ":Out:old.txt", false, "Out:old.txt"},  // a document is there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " <- " + c.alias);
    ProcessOKValue() = 5;
    // A failed creation shows in OK alone; the line itself ends without an error.
    ASSERT_EQ(Run("CREATE ALIAS(" + Q(c.target) + ";" + Q(c.alias) + ")"), 0);
    EXPECT_EQ(ProcessOKValue(), c.made ? 1 : 0);
    // A value to overwrite, so an empty text afterwards proves that a failed resolve cleared the
    // variable.
    Put("path", language::test::MakeText("kept"));
    ASSERT_EQ(Run("RESOLVE ALIAS(" + Q(c.alias) + ";path)"), 0);
    EXPECT_EQ(ProcessOKValue(), c.resolved.empty() ? 0 : 1);
    EXPECT_EQ(Text("path"), c.resolved.empty() ? "" : Colon(c.resolved));
  }
  // Nothing was reported, although three of the aliases could not be made.
  EXPECT_EQ(LastReport(), "");
}

TEST_F(FileCopyCommandsTest, ShowingOnDiskShowsNothingWithoutABrowser) {
  // An existing and a missing document end alike: no error, and OK at 0.
  for (const char* line : {"SHOW ON DISK(\":Out:a.txt\")", "SHOW ON DISK(\":Out:none.txt\";*)"}) {
    SCOPED_TRACE(line);
    ProcessOKValue() = 5;
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(ProcessOKValue(), 0);
  }
}

}  // namespace
}  // namespace language::commands
