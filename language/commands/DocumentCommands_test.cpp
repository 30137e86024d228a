/*
 * Runs document commands as lines of the language and checks the error, OK, DOCUMENT, the forks
 * left open and the files themselves. The fixture gives each test a folder Out holding a.txt. The
 * table tests plant values a command would not produce before running a line, so a result that was
 * never set shows up as a mismatch. References read from variables are checked with File Manager
 * calls, not only through the language.
 */
#include "language/commands/DocumentCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/system/HandleUtilities.h"
#include "language/commands/DocumentTestSupport.h"
#include "language/core/RuntimeErrors.h"
#include "platform/Files.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ApplicationGlobals.h"

namespace language::commands {
namespace {

class DocumentCommandsTest : public language::commands::test::DocumentFixture {
 protected:
  void SetUp() override {
    language::commands::test::DocumentFixture::SetUp();
    MakeFolder("Out");
    // Five bytes, which is why the append case expects its mark at 5.
    WriteFile("Out/a.txt", "hello");
  }
  // The reference the variable holds (a time value), 0 for none.
  SInt16 Reference(const std::string& name) {
    const LangValue v = Get(name);
    // EXPECT and not ASSERT: a fatal assertion can only be used in a function returning void.
    EXPECT_EQ(v.type, kTimeType) << name;
    return SInt16(v.longint);
  }
  FSCatalogInfo Catalog(const std::string& name) {
    FSCatalogInfo info;
    EXPECT_EQ(FSGetCatalogInfo(FSRef{Posix(name)}, &info), noErr) << name;
    return info;
  }
};

TEST_F(DocumentCommandsTest, OpeningGivesAReferenceWithTheModeAndMarkAsked) {
  struct Case {
    std::string line;
    // -1 stands for any nonzero error, where the exact code does not matter.
    SInt16 error;
    SInt32 ok;
    bool opened;
    SInt8 permission;  // of an opened fork
    SInt64 mark;
    std::string document;
  };
  // Mode 2 opens read-only, 7 is no known mode and gives the default, and 3 opens nothing. In mode
  // 3 the path ":Out:" loses its last colon, so DOCUMENT is ":Out", while a missing item leaves
  // DOCUMENT empty.
  const Case cases[] = {
      {"d:=OPEN DOCUMENT(\":Out:a.txt\")", 0, 1, true, fsCurPerm, 0, ":Out:a.txt"},
      {"d:=OPEN DOCUMENT(\":Out:a.txt\";2)", 0, 1, true, fsRdPerm, 0, ":Out:a.txt"},
      {"d:=OPEN DOCUMENT(\":Out:a.txt\";\"TEXT\";2)", 0, 1, true, fsRdPerm, 0, ":Out:a.txt"},
      {"d:=OPEN DOCUMENT(\":Out:a.txt\";\"TEXT\";7)", 0, 1, true, fsCurPerm, 0, ":Out:a.txt"},
      {"d:=APPEND DOCUMENT(\":Out:a.txt\")", 0, 1, true, fsRdWrPerm, 5, ":Out:a.txt"},
      {"d:=OPEN DOCUMENT(\":Out:a.txt\";3)", 0, 1, false, 0, 0, ":Out:a.txt"},
      {"d:=OPEN DOCUMENT(\":Out:\";3)", 0, 1, false, 0, 0, ":Out"},
      {"d:=OPEN DOCUMENT(\":Out:none\";3)", 0, 0, false, 0, 0, ""},
      {"d:=OPEN DOCUMENT(\":Missing:a.txt\";3)", 0, 0, false, 0, 0, ""},
      {"d:=OPEN DOCUMENT(\"\")", 0, 0, false, 0, 0, ""},
      {"d:=OPEN DOCUMENT(\":Out:none\")", fnfErr, 0, false, 0, 0, ":Out:none"},
      {"d:=OPEN DOCUMENT(\":Missing:a.txt\")", fnfErr, 0, false, 0, 0, ":Missing:a.txt"},
      {"d:=OPEN DOCUMENT(\":Out\")", -1, 0, false, 0, 0, ":Out"},  // a folder is no document
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // OK is only ever expected to be 0 or 1, so a leftover 9 means the command did not set it.
    ProcessOKValue() = 9;
    Put("DOCUMENT", language::test::MakeText("before"));
    Put("d", language::test::MakeLongint(0, kTimeType));
    // Comparing counts also catches a fork left open by a command that failed.
    const auto forks = platform::OpenForkCount();
    const SInt16 error = Run(c.line);
    if (c.error == -1)
      EXPECT_NE(error, 0);
    else
      EXPECT_EQ(error, c.error);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(Document(), c.document);
    const SInt16 reference = Reference("d");
    EXPECT_EQ(reference != 0, c.opened);
    EXPECT_EQ(platform::OpenForkCount(), forks + (c.opened ? 1 : 0));
    if (!c.opened) continue;
    FSRef ref;
    SInt8 permission = -1;
    ASSERT_EQ(FSGetForkRef(reference, &ref, &permission), noErr);
    EXPECT_EQ(ref.posixPath, Posix("Out/a.txt"));
    // fsCurPerm asks for whatever access is available, so the permission actually granted is not
    // compared.
    if (c.permission != fsCurPerm) {
      EXPECT_EQ(permission, c.permission);
    }
    SInt64 mark = -1;
    ASSERT_EQ(FSGetForkPosition(reference, &mark), noErr);
    EXPECT_EQ(mark, c.mark);
    ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
    // The number must be dead after closing, which shows that the reference belonged to the fork
    // just closed.
    EXPECT_EQ(FSGetForkRef(reference, &ref), rfNumErr);
  }
}

TEST_F(DocumentCommandsTest, CreatingReplacesTheDocumentWithTheTypeAsked) {
  struct Case {
    std::string line;
    OSType type;
  };
  // "SETTINGS" is cut to its first four characters and "abc" gets a zero fourth byte. "ab" is too
  // short and gives type 0, for which the dialog puts 'TEXT'.
  const Case cases[] = {
      {"d:=CREATE DOCUMENT(\":Out:a.txt\")", 'TEXT'},
      {"d:=CREATE DOCUMENT(\":Out:a.txt\";\"SETTINGS\")", 'SETT'},
      {"d:=CREATE DOCUMENT(\":Out:a.txt\";\"abc\")", OSType('abc\0')},
      {"d:=CREATE DOCUMENT(\":Out:a.txt\";\"ab\")", 'TEXT'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteFile("Out/a.txt", "old contents");
    // A foreign type and creator are planted, so the values checked below can only come from the
    // command.
    ASSERT_EQ(FSSetFinderInfo(FSRef{Posix("Out/a.txt")}, 'XXXX', 'YYYY', 0), noErr);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(ProcessOKValue(), 1);
    const SInt16 reference = Reference("d");
    ASSERT_NE(reference, 0);
    SInt32 count = 3;
    EXPECT_EQ(FSWrite(reference, &count, "new"), noErr);
    ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
    // "new" is shorter than "old contents", so bytes surviving from the old file would show.
    EXPECT_EQ(ReadFile("Out/a.txt"), "new");
    const FSCatalogInfo info = Catalog("Out/a.txt");
    EXPECT_EQ(info.fileType, c.type);
    EXPECT_EQ(info.fileCreator, shell::kApplicationCreator);
  }
  // A document that cannot be made: file error 76 with the folder's error.
  ProcessOKValue() = 9;
  const auto forks = platform::OpenForkCount();
  EXPECT_EQ(Run("d:=CREATE DOCUMENT(\":Missing:b.txt\")"), fnfErr);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(platform::OpenForkCount(), forks);
  // The missing folder must not be made on the way to the document.
  EXPECT_FALSE(Exists("Missing"));
  // An empty path names no document: nothing made, no error.
  EXPECT_EQ(Run("d:=CREATE DOCUMENT(\"\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(Document(), "");
}

// Calls the function directly, so the 0 for short texts is seen before CreateDocumentDialog
// replaces it with 'TEXT'.
TEST_F(DocumentCommandsTest, FileTypesComeFromTheFirstFourCharacters) {
  struct Case {
    std::string text;
    OSType type;
  };
  const Case cases[] = {
      {"TEXT", 'TEXT'}, {"TEXTS", 'TEXT'}, {"abc", OSType('abc\0')}, {"ab", 0}, {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FileTypeFromText(language::commands::test::PathString(c.text)), c.type);
  }
}

TEST_F(DocumentCommandsTest, CloseDocumentClosesOnlyTheDocumentsForks) {
  ASSERT_EQ(Run("d:=CREATE DOCUMENT(\":Out:b.txt\")"), 0);
  const SInt16 reference = Reference("d");
  ASSERT_NE(reference, 0);
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  FSRef ref;
  EXPECT_EQ(FSGetForkRef(reference, &ref), rfNumErr);
  // Closing it again, or a number no document holds, closes nothing else:
  // a fork the program opened itself stays open.
  SInt16 own = 0;
  ASSERT_EQ(FSOpenFork(FSRef{Posix("Out/a.txt")}, fsRdPerm, &own), noErr);
  // This fork was opened without the document commands, so it was never recorded as a document's,
  // although the variable looks like a document reference.
  Put("f", language::test::MakeLongint(own, kTimeType));
  EXPECT_EQ(Run("CLOSE DOCUMENT(f)"), 0);
  // The refusal shows only in LastFileError; the line itself runs without a language error.
  EXPECT_EQ(LastFileError(), rfNumErr);
  EXPECT_EQ(FSGetForkRef(own, &ref), noErr);
  // The variable d still holds the number of the closed fork. Even if that number was given out
  // again to the new fork, closing through d must leave the new one open.
  EXPECT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  EXPECT_EQ(FSGetForkRef(own, &ref), noErr);
  ASSERT_EQ(FSCloseFork(own), noErr);
}

TEST_F(DocumentCommandsTest, DeleteDocumentDeletesFilesOnly) {
  struct Case {
    std::string line;
    SInt16 error;
    SInt32 ok;
    std::string stays;  // what must still be there ("" for nothing)
    std::string gone;   // what must be gone ("" for nothing)
  };
  // ":Out" and ":Out:" both name the folder, which must be reported as fnfErr and stay in place.
  const Case cases[] = {
      {"DELETE DOCUMENT(\":Out:a.txt\")", 0, 1, "Out", "Out/a.txt"},
      {"DELETE DOCUMENT(\":Out\")", fnfErr, 0, "Out", ""},
      {"DELETE DOCUMENT(\":Out:\")", fnfErr, 0, "Out", ""},
      {"DELETE DOCUMENT(\":Out:none\")", fnfErr, 0, "Out", ""},
      {"DELETE DOCUMENT(\":Missing:a.txt\")", fnfErr, 0, "Out", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The first case deletes the file, so it is written afresh for each case.
    WriteFile("Out/a.txt", "hello");
    ProcessOKValue() = 9;
    // A planted error shows that the command resets LastFileError to noErr after success and
    // failure alike.
    LastFileError() = -1;
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(ProcessOKValue(), c.ok);
    EXPECT_EQ(LastFileError(), 0);
    if (!c.stays.empty()) {
      EXPECT_TRUE(Exists(c.stays));
    }
    if (!c.gone.empty()) {
      EXPECT_FALSE(Exists(c.gone));
    }
  }
}

TEST_F(DocumentCommandsTest, MadeAndDeletedDocumentsSurviveAPowerCut) {
  WriteFile("Out/old.txt", "old");
  // Tracking starts after old.txt is written, so the changes at risk are those the commands make.
  platform::sim::TrackUnsyncedChanges(true);
  ASSERT_EQ(Run("d:=CREATE DOCUMENT(\":Out:new.txt\")"), 0);
  const SInt16 reference = Reference("d");
  SInt32 count = 5;
  ASSERT_EQ(FSWrite(reference, &count, "bytes"), noErr);
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  ASSERT_EQ(Run("DELETE DOCUMENT(\":Out:old.txt\")"), 0);
  // Creating and deleting both sync the parent folder. Without that, new.txt could be lost or
  // old.txt could come back.
  platform::sim::SimulatePowerLoss(7);
  EXPECT_EQ(ReadFile("Out/new.txt"), "bytes");
  EXPECT_FALSE(Exists("Out/old.txt"));
}

TEST_F(DocumentCommandsTest, MapFileTypesChecksItsArguments) {
  struct Case {
    std::string line;
    SInt16 error;
  };
  // The type must have exactly four characters, so both three and five fail. The extension may
  // have one to three, so "" and "text" fail. The third argument is accepted but not examined.
  const Case cases[] = {
      {"MAP FILE TYPES(\"TEXT\";\"txt\")", 0},
      {"MAP FILE TYPES(\"TEXT\";\"tx\";\"Text\")", 0},
      {"MAP FILE TYPES(\"TEXTS\";\"txt\")", kErrFileTypeLength},
      {"MAP FILE TYPES(\"TEX\";\"txt\")", kErrFileTypeLength},
      {"MAP FILE TYPES(\"TEXT\";\"\")", kErrFileExtensionLength},
      {"MAP FILE TYPES(\"TEXT\";\"text\")", kErrFileExtensionLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), c.error);
    if (c.error != 0) {
      // An error the command can raise must also have a message to show.
      EXPECT_FALSE(RuntimeErrorMessage(c.error, 0, nullptr, 0).empty());
    }
  }
}

TEST_F(DocumentCommandsTest, SelectFolderAsksTheResponder) {
  ProcessOKValue() = 9;
  // The old text must be gone even after a cancel, because the command empties its result before
  // asking.
  Put("t", language::test::MakeText("before"));
  ASSERT_EQ(Run("t:=SELECT FOLDER(\"Where?\")"), 0);  // the daemon cancels
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(language::test::TextOf(Get("t")), "");
  {
    platform::test::ScriptedResponder script;
    // The prompt given in the language must reach the dialog as its message.
    script.Expect(platform::QuestionKind::kFileDialog, "Where?",
                  platform::Answer{noErr, 0, Colon("Out")});
    ASSERT_EQ(Run("t:=SELECT FOLDER(\"Where?\")"), 0);
  }
  EXPECT_EQ(ProcessOKValue(), 1);
  // The answer had no trailing colon; the command adds it to mark a folder path.
  EXPECT_EQ(language::test::TextOf(Get("t")), Colon("Out:"));
}

}  // namespace
}  // namespace language::commands
