/*
 * Runs the document property, size, position, type and creator commands as lines of the language
 * and compares their effect with what the file system calls report directly. Paths go through the
 * catalog information, while commands on an open document take a reference that OpenAs stores in a
 * variable. A manual clock an hour ahead of universal time makes every date test cross between
 * local and stored moments. Several tables run in sequence on one document, so the order of their
 * cases matters.
 */
#include "language/commands/FilePropertyCommands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "framework/system/HandleUtilities.h"
#include "language/commands/FileCommandTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Clock.h"

namespace language::commands {
namespace {

using language::test::MakeBoolean;
using language::test::MakeDate;
using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;

class FilePropertyCommandsTest : public test::FileCommandFixture {
 protected:
  void SetUp() override {
    FileCommandFixture::SetUp();
    // Local time an hour east of universal time.
    clock_.SetLocalOffsetSeconds(3600);
    // The platform is handed a pointer to a member of this fixture, so TearDown has to take it
    // back before the fixture is destroyed.
    platform::SetClock(&clock_);
    WriteFile("doc.txt", "abcd");
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    FileCommandFixture::TearDown();
  }
  FSCatalogInfo Info(const std::string& name) {
    FSCatalogInfo info;
    EXPECT_EQ(FSGetCatalogInfo(Ref(name), &info), noErr);
    return info;
  }
  bool Boolean(std::string_view name) { return Get(name).boolean != 0; }
  // A count arrives as a longint or a real, depending on the type of the result slot, so the type
  // decides which field is read.
  double Number(std::string_view name) {
    const LangValue v = Get(name);
    return v.type == kLongintType || v.type == kTimeType ? v.longint : v.real;
  }
  // A document open for the commands that take a reference, as a time value.
  SInt16 OpenAs(std::string_view variable, const std::string& name, SInt8 permission) {
    SInt16 refNum = 0;
    EXPECT_EQ(FSOpenFork(Ref(name), permission, &refNum), noErr);
    // The size command takes a value of any type but the text ones as a reference, so a time value
    // selects the open document and not a path.
    Put(variable, MakeLongint(refNum, kTimeType));
    return refNum;
  }

  platform::ManualClock clock_;
};

TEST_F(FilePropertyCommandsTest, DatesWrittenInLocalTimeAreReadBack) {
  Put("cd", MakeDate(31, 1, 2003));
  Put("ct", MakeLongint(13 * 3600 + 14 * 60 + 15, kTimeType));
  // A leap day at 59 seconds past midnight: in universal time this is 23:00:59 on 28 February, so
  // reading it back has to cross midnight again.
  Put("md", MakeDate(29, 2, 2004));
  Put("mt", MakeLongint(59, kTimeType));
  ProcessOKValue() = 0;
  ASSERT_EQ(Run("SET DOCUMENT PROPERTIES(\"doc.txt\";False;False;cd;ct;md;mt)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  // The file keeps universal time: an hour before the local moments.
  const FSCatalogInfo info = Info("doc.txt");
  // 1078012859 is 29 February 2004, 00:00:59, in seconds since 1970; 1044018855 is 31 January
  // 2003, 13:14:15.
  EXPECT_EQ(info.contentModDate, 1078012859 - 3600);
  EXPECT_EQ(info.createDate, 1044018855 - 3600);

  ASSERT_EQ(Run("GET DOCUMENT PROPERTIES(\"doc.txt\";lk;inv;rcd;rct;rmd;rmt)"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_FALSE(Boolean("lk"));
  EXPECT_FALSE(Boolean("inv"));
  EXPECT_EQ(Get("rcd").date, (DateRecord{31, 1, 2003}));
  EXPECT_EQ(Get("rct").longint, 13 * 3600 + 14 * 60 + 15);
  EXPECT_EQ(Get("rct").type, kTimeType);
  EXPECT_EQ(Get("rmd").date, (DateRecord{29, 2, 2004}));
  EXPECT_EQ(Get("rmt").longint, 59);

  // Three of the four leave the dates alone.
  Put("md", MakeDate(1, 1, 2010));
  // Six arguments, one short of the seven at which the dates are used, so the new md is ignored
  // and the command still succeeds.
  ASSERT_EQ(Run("SET DOCUMENT PROPERTIES(\"doc.txt\";False;False;cd;ct;md)"), 0);
  EXPECT_EQ(Info("doc.txt").contentModDate, 1078012859 - 3600);
}

TEST_F(FilePropertyCommandsTest, TheLockComesOffFirstAndGoesOnLast) {
  // An argument left out changes nothing: "True" alone leaves the invisible flag as it was. The
  // first case can hide a locked document because the lock is removed before the flags are
  // written.
  struct Case {
    bool lockedBefore;
    std::string args;
    bool locked;
    bool invisible;
  } cases[] = {
      {true, "False;True", false, true},
      {true, "True", true, false},
      {false, "True;True", true, true},
      {true, "True;False", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // The lock of the previous case comes off before the flags are reset, and this case's own lock
    // goes on after them.
    ASSERT_EQ(FSSetLocked(Ref("doc.txt"), false), noErr);
    ASSERT_EQ(FSSetFinderInfo(Ref("doc.txt"), 'TEXT', 'ttxt', 0), noErr);
    ASSERT_EQ(FSSetLocked(Ref("doc.txt"), c.lockedBefore), noErr);
    ProcessOKValue() = 0;
    ASSERT_EQ(Run("SET DOCUMENT PROPERTIES(\"doc.txt\";" + c.args + ")"), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    const FSCatalogInfo info = Info("doc.txt");
    EXPECT_EQ(info.locked, c.locked);
    EXPECT_EQ((info.finderFlags & kIsInvisible) != 0, c.invisible);
    // The flags are written together with type and creator, so the command has to pass the present
    // ones back or they would be lost.
    EXPECT_EQ(info.fileType, OSType('TEXT'));
    ASSERT_EQ(Run("GET DOCUMENT PROPERTIES(\"doc.txt\";lk;inv)"), 0);
    EXPECT_EQ(Boolean("lk"), c.locked);
    EXPECT_EQ(Boolean("inv"), c.invisible);
  }
  ASSERT_EQ(FSSetLocked(Ref("doc.txt"), false), noErr);
}

TEST_F(FilePropertyCommandsTest, AMomentThatIsNoDateChangesNothing) {
  ASSERT_EQ(FSSetLocked(Ref("doc.txt"), true), noErr);
  Put("cd", MakeDate(31, 1, 2003));
  Put("t", MakeLongint(0, kTimeType));
  Put("notADate", MakeText("31/01/2003"));
  const FSCatalogInfo before = Info("doc.txt");
  ProcessOKValue() = 1;
  // All four moments are checked before the document is even looked up. The text in third place
  // therefore raises error 59 before the unlock asked for by the first False.
  EXPECT_EQ(Run("SET DOCUMENT PROPERTIES(\"doc.txt\";False;True;cd;t;notADate;t)"), 59);
  const FSCatalogInfo after = Info("doc.txt");
  EXPECT_TRUE(after.locked);
  EXPECT_EQ(after.finderFlags, before.finderFlags);
  EXPECT_EQ(after.contentModDate, before.contentModDate);
  ASSERT_EQ(FSSetLocked(Ref("doc.txt"), false), noErr);
}

TEST_F(FilePropertyCommandsTest, PropertiesOfNothingAreReportedAndWriteNoVariable) {
  for (const std::string line :
       {"GET DOCUMENT PROPERTIES(\"none.txt\";lk)", "SET DOCUMENT PROPERTIES(\"none.txt\";True)",
        "SET DOCUMENT TYPE(\":Missing:none.txt\";\"TEXT\")", "n:=DOCUMENT SIZE(\"none.txt\")"}) {
    SCOPED_TRACE(line);
    // 7 stands for an untouched variable: the lookup fails before any flag is stored.
    Put("lk", MakeLongint(7));
    Put("n", MakeLongint(7));
    ProcessOKValue() = 1;
    EXPECT_EQ(Run(line), fnfErr);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(LastReport(), "91.75");
    EXPECT_EQ(Get("lk").longint, 7);
  }
  // Setting a property of a missing document must not create it.
  EXPECT_FALSE(Exists("none.txt"));
}

TEST_F(FilePropertyCommandsTest, SizeOfAPathOrAnOpenDocument) {
  const SInt16 refNum = OpenAs("doc", "doc.txt", fsRdWrPerm);
  // The cases run in order on one open document: the resize to 10 changes what the two lines after
  // it read, by reference and by path.
  struct Case {
    std::string line;
    double size;
  } cases[] = {
      {"n:=DOCUMENT SIZE(\"doc.txt\")", 4},   {"n:=DOCUMENT SIZE(" + Q(Posix("doc.txt")) + ")", 4},
      {"n:=DOCUMENT SIZE(\"doc.txt\";*)", 0},  // no resource forks
      {"n:=DOCUMENT SIZE(doc)", 4},           {"SET DOCUMENT SIZE(doc;10)", 10},
      {"n:=DOCUMENT SIZE(doc)", 10},          {"n:=DOCUMENT SIZE(\"doc.txt\")", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // No size is negative, so a leftover -5 would show that the line assigned nothing.
    Put("n", MakeLongint(-5));
    ProcessOKValue() = 0;
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    // Lines starting with 'n' assign a size; SET DOCUMENT SIZE has no result to compare.
    if (c.line[0] == 'n') {
      EXPECT_EQ(Number("n"), c.size);
    }
  }
  ASSERT_EQ(FSCloseFork(refNum), noErr);
  // Growing from 4 to 10 bytes fills the gap with six zero bytes.
  EXPECT_EQ(ReadFile("doc.txt"), std::string("abcd") + std::string(6, '\0'));
}

TEST_F(FilePropertyCommandsTest, AFailedEndOfFileStopsTheMethodWithItsError) {
  const SInt16 refNum = OpenAs("doc", "doc.txt", fsRdPerm);
  // No open document has this reference, which gives rfNumErr; the read-only one gives wrPermErr.
  Put("gone", MakeLongint(32000, kTimeType));
  struct Case {
    std::string line;
    SInt16 error;
  } cases[] = {
      {"SET DOCUMENT SIZE(doc;2)", wrPermErr},
      {"SET DOCUMENT SIZE(gone;2)", rfNumErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ProcessOKValue() = 1;
    // The command sets the language's error code itself and skips the file error report, so the
    // method stops while the last report stays empty.
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(ProcessOKValue(), 0);
    EXPECT_EQ(LastReport(), "");  // no dialog
  }
  ASSERT_EQ(FSCloseFork(refNum), noErr);
  // A cut to 2 bytes would have left "ab".
  EXPECT_EQ(ReadFile("doc.txt"), "abcd");
}

TEST_F(FilePropertyCommandsTest, APositionBeforeTheStartStopsAtZero) {
  const SInt16 refNum = OpenAs("doc", "doc.txt", fsRdPerm);
  // Each move starts where the one before ended, in a document of 4 bytes. "-10;2" aims at 4 - 10
  // = -6, so the offset becomes -4 and the position 0. From 3, "-2;3" gives 1. Mode 7 is ignored
  // and leaves 2, while "9;1" stops at the end, 4, with eofErr.
  struct Case {
    std::string args;
    SInt32 position;
    OSErr error;
  } cases[] = {
      {"3", 3, noErr},    {"-10;2", 0, noErr}, {"-1;1", 0, noErr}, {"-1;2", 3, noErr},
      {"-2;3", 1, noErr}, {"-5;3", 0, noErr},  {"2;3", 2, noErr},  {"1;7", 2, noErr},
      {"9;1", 4, eofErr}, {"0;2", 4, noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // An invalid mode returns without setting the file error, so an older error would be mistaken
    // for this case's.
    LastFileError() = noErr;
    ExpectLinesLeaveOK({"SET DOCUMENT POSITION(doc;" + c.args + ")"});
    EXPECT_EQ(LastFileError(), c.error);
    SInt64 position = -1;
    // Read from the file system first, so a wrong move and a wrong DOCUMENT POSITION can be told
    // apart.
    ASSERT_EQ(FSGetForkPosition(refNum, &position), noErr);
    EXPECT_EQ(position, c.position);
    ExpectLinesLeaveOK({"p:=DOCUMENT POSITION(doc)"});
    EXPECT_EQ(Number("p"), c.position);
  }
  ASSERT_EQ(FSCloseFork(refNum), noErr);
  Put("gone", MakeLongint(32000, kTimeType));
  // -1 marks the failure, since no real position is negative.
  ExpectLinesLeaveOK({"p:=DOCUMENT POSITION(gone)"});
  EXPECT_EQ(Number("p"), -1);
}

TEST_F(FilePropertyCommandsTest, TypeAndCreatorAreFourCharactersPaddedWithSpaces) {
  // Four characters are always stored: "ab" gains two spaces, "TEXTUAL" is cut to "TEXT" and an
  // empty code becomes four spaces.
  struct Case {
    std::string setter, getter, code, stored;
  } cases[] = {
      {"SET DOCUMENT TYPE", "DOCUMENT TYPE", "ab", "ab  "},
      {"SET DOCUMENT TYPE", "DOCUMENT TYPE", "TEXTUAL", "TEXT"},
      {"SET DOCUMENT CREATOR", "DOCUMENT CREATOR", "", "    "},
      {"SET DOCUMENT CREATOR", "DOCUMENT CREATOR", "Q7SE", "Q7SE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setter + " " + c.code);
    ProcessOKValue() = 0;
    ASSERT_EQ(Run(c.setter + "(\"doc.txt\";" + Q(c.code) + ")"), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    // Reading the code back does not touch OK, unlike setting it.
    ExpectLinesLeaveOK({"code:=" + c.getter + "(\"doc.txt\")"});
    EXPECT_EQ(Text("code"), c.stored);
  }
  // Type and creator share one file system call, so finding both final values shows that setting
  // the creator kept the type.
  const FSCatalogInfo info = Info("doc.txt");
  EXPECT_EQ(info.fileType, OSType('TEXT'));
  EXPECT_EQ(info.fileCreator, OSType('Q7SE'));
  Put("code", MakeText("kept"));
  // A missing document stops the line with its error and is reported like the other property
  // commands, with item 75.
  EXPECT_EQ(Run("code:=DOCUMENT TYPE(\"none.txt\")"), fnfErr);
  EXPECT_EQ(LastReport(), "91.75");
}

}  // namespace
}  // namespace language::commands
