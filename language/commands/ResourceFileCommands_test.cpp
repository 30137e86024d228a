// Resource files created, opened and closed by method lines, the stack that
// remembers them, and the file the resource commands fall back on.
#include "language/commands/ResourceFileCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "language/commands/BlobTestSupport.h"
#include "language/commands/ResourceFileTestSupport.h"
#include "language/core/LangValue.h"
#include "language/core/LanguagePackTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands::resource_file_test {

using test::ResourceFileFixture;

class ResourceFileCommandsTest : public ResourceFileFixture {
 protected:
  void TearDown() override {
    // Comes first because the fixture's teardown closes files and releases handles; an allocation
    // failure still armed by a test that stopped at an ASSERT must not hit that work.
    platform::sim::ResetMemoryHooks();
    ResourceFileFixture::TearDown();
  }
  // Uses EXPECT, since gtest's ASSERT macros return without a value and so cannot stand in a
  // function that returns one.
  OSType FinderType(const std::string& name) {
    FSCatalogInfo info;
    EXPECT_EQ(FSGetCatalogInfo(FSRef{Posix(name)}, &info), noErr);
    return info.fileType;
  }
};

TEST_F(ResourceFileCommandsTest, CreatedFileKeepsWhatIsWrittenAcrossCloseAndOpen) {
  ASSERT_EQ(Run("r:=CREATE RESOURCE FILE(\"r.rsrc\")"), 0);
  // The reference travels as a time value whose longint holds the file's reference number, which
  // is what Ref reads back.
  EXPECT_EQ(Get("r").type, kTimeType);
  const SInt16 made = Ref("r");
  ASSERT_GT(made, 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  EXPECT_EQ(test::LongOf("OK"), 1);
  EXPECT_EQ(Document(), "r.rsrc");
  // Opening changes no current file; the new file is on the stack.
  EXPECT_EQ(CurResFile(), structure_);
  ASSERT_EQ(ResourceFileStackCount(), 1);
  EXPECT_EQ(ResourceFileStackEntry(0).refNum, made);
  EXPECT_FALSE(ResourceFileStackEntry(0).alreadyOpen);
  EXPECT_EQ(FinderType("r.rsrc"), OSType('res '));

  // The structure's file is current here, so the text reaches r.rsrc only because the reference in
  // the third parameter is found on the stack.
  ASSERT_EQ(Run("SET TEXT RESOURCE(128;\"kept\";r)"), 0);
  ASSERT_EQ(Run("CLOSE RESOURCE FILE(r)"), 0);
  EXPECT_EQ(ResourceFileStackCount(), 0);
  // -1 means no open file has this path. The text read further down therefore comes from disk and
  // not from a map still in memory.
  EXPECT_EQ(platform::ResFileRefAtPath(Posix("r.rsrc")), -1);

  ASSERT_EQ(Run("r:=OPEN RESOURCE FILE(\"r.rsrc\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  ASSERT_EQ(Run("t:=TEXT RESOURCE(128;r)"), 0);
  EXPECT_EQ(Text("t"), "kept");
}

// The second line must find the file already recorded: same reference, no second entry. Otherwise
// one close would leave an entry for a closed file.
TEST_F(ResourceFileCommandsTest, OpeningAFileOnTheStackAgainGivesItsReferenceOnce) {
  ASSERT_EQ(Run("a:=CREATE RESOURCE FILE(\"a.rsrc\")"), 0);
  ASSERT_EQ(Run("b:=OPEN RESOURCE FILE(\"a.rsrc\")"), 0);
  EXPECT_EQ(Ref("a"), Ref("b"));
  EXPECT_EQ(ResourceFileStackCount(), 1);
}

// A file that was open before the method asked is written by 498 but stays
// open; the stack forgets it.
TEST_F(ResourceFileCommandsTest, ClosingTheStructuresFileWritesItAndLeavesItOpen) {
  // The fixture opened Base.RSR before any method did, so the command returns that reference and
  // marks the entry alreadyOpen.
  ASSERT_EQ(Run("s:=OPEN RESOURCE FILE(\"Base.RSR\")"), 0);
  ASSERT_EQ(Ref("s"), structure_);
  ASSERT_EQ(ResourceFileStackCount(), 1);
  EXPECT_TRUE(ResourceFileStackEntry(0).alreadyOpen);
  // AddResource puts the resource into the current file, so the structure's file has to be current
  // first.
  UseResFile(structure_);
  Handle h = NewHandle(3);
  std::memcpy(*h, "new", 3);
  // The handle belongs to the resource map from here on. There is no WriteResource on purpose: the
  // bytes stay in memory until the close command writes the file.
  AddResource(h, 'DATA', 9, nullptr);
  ASSERT_EQ(ResError(), noErr);

  ASSERT_EQ(Run("CLOSE RESOURCE FILE(s)"), 0);
  EXPECT_EQ(ResourceFileStackCount(), 0);
  EXPECT_EQ(platform::ResFileRefAtPath(Posix("Base.RSR")), structure_);
  // The change is on disk: a copy of the file holds it.
  std::filesystem::copy_file(Posix("Base.RSR"), Posix("Copy.RSR"));
  // The copy opens with a map of its own, read from disk. Asking the open Base.RSR instead would
  // answer from memory and prove nothing about the write.
  const SInt16 copy = platform::OpenResFileAtPath(Posix("Copy.RSR"), fsRdPerm);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(BytesIn(copy, 'DATA', 9), "new");
  CloseResFile(copy);
}

TEST_F(ResourceFileCommandsTest, ClosingWhatIsNotOnTheStackDoesNothing) {
  ASSERT_EQ(Run("r:=CREATE RESOURCE FILE(\"r.rsrc\")"), 0);
  // The structure's reference is stored as a plain longint without being opened by a method, so
  // unlike in the test above it has no entry on the stack.
  Put("s", language::test::MakeLongint(structure_));
  ExpectLinesLeaveOK({"CLOSE RESOURCE FILE(0)", "CLOSE RESOURCE FILE(s)",
                      "CLOSE RESOURCE FILE(9999)", "CLOSE RESOURCE FILE(-1)"});
  EXPECT_EQ(ResourceFileStackCount(), 1);
  EXPECT_EQ(platform::ResFileRefAtPath(Posix("Base.RSR")), structure_);
  EXPECT_GT(platform::ResFileRefAtPath(Posix("r.rsrc")), 0);
}

TEST_F(ResourceFileCommandsTest, CreatingOverAnExistingDocumentLeavesAnEmptyResourceFile) {
  // The existing content is not a resource file at all; creating over it must succeed just as it
  // does over old.rsrc, which holds a string resource.
  WriteFile("plain.txt", "some text that is no resource map");
  ASSERT_EQ(Run("p:=CREATE RESOURCE FILE(\"plain.txt\")"), 0);
  EXPECT_EQ(ProcessOKValue(), 1);
  // An earlier resource file loses its resources.
  ASSERT_EQ(Run("r:=CREATE RESOURCE FILE(\"old.rsrc\")"), 0);
  ASSERT_EQ(Run("SET STRING RESOURCE(5;\"gone\";r)"), 0);
  ASSERT_EQ(Run("CLOSE RESOURCE FILE(r)"), 0);
  ASSERT_EQ(Run("r:=CREATE RESOURCE FILE(\"old.rsrc\")"), 0);
  for (const char* name : {"p", "r"}) {
    SCOPED_TRACE(name);
    const SInt16 file = Ref(name);
    ASSERT_GT(file, 0);
    // Count1Types looks at the current file alone, so each file is made current before it is
    // counted; resources further down the chain do not disturb the 0.
    UseResFile(file);
    EXPECT_EQ(Count1Types(), 0);
  }
}

// "ab" fills the two high bytes and leaves the low ones zero (0x61620000), "abcdef" is cut to
// 'abcd', and an empty type gives the default 'res '.
TEST_F(ResourceFileCommandsTest, FileTypeTakesFourCharactersPaddedWithZeros) {
  struct Case {
    const char* type;
    OSType expected;
  };
  const Case cases[] = {
      {"ab", OSType('a') << 24 | OSType('b') << 16},
      {"abcdef", OSType('abcd')},
      {"", OSType('res ')},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A new name for each case (t0, t1, t2) keeps a type set by an earlier case from being read by
    // a later one.
    const std::string name = "t" + std::to_string(n++) + ".rsrc";
    ASSERT_EQ(Run("r:=CREATE RESOURCE FILE(\"" + name + "\";\"" + c.type + "\")"), 0);
    EXPECT_EQ(FinderType(name), c.expected);
  }
}

TEST_F(ResourceFileCommandsTest, MissingOrUnnamedDocumentsGiveNoFile) {
  ASSERT_EQ(Run("r:=OPEN RESOURCE FILE(\"\")"), 0);  // no dialog: nothing chosen
  EXPECT_EQ(Ref("r"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  // An empty name ends without an error, while a named document that is missing makes the line
  // fail with fnfErr. Both leave a reference of 0 and OK at 0.
  EXPECT_EQ(Run("r:=OPEN RESOURCE FILE(\"missing.rsrc\")"), fnfErr);
  EXPECT_EQ(Ref("r"), 0);
  EXPECT_EQ(ProcessOKValue(), 0);
  WriteFile("plain.txt", "not a map");
  // Only the failure is checked here, not a particular error code, unlike the missing file and the
  // missing folder.
  EXPECT_NE(Run("r:=OPEN RESOURCE FILE(\"plain.txt\")"), 0);
  EXPECT_EQ(Ref("r"), 0);
  EXPECT_EQ(Run("r:=CREATE RESOURCE FILE(\":NoFolder:x.rsrc\")"), dirNFErr);
  EXPECT_EQ(Ref("r"), 0);
  EXPECT_EQ(ResourceFileStackCount(), 0);
  EXPECT_EQ(CurResFile(), structure_);
}

// A file already open for reading only is taken as it is: reading works,
// writing is refused with item 112 and changes nothing.
TEST_F(ResourceFileCommandsTest, ReadOnlyFileRefusesWrites) {
  ASSERT_EQ(platform::CreateResFileAtPath(Posix("ro.rsrc")), noErr);
  SInt16 file = platform::OpenResFileAtPath(Posix("ro.rsrc"), fsRdWrPerm);
  AddTo(file, 'TEXT', 1, "read me");
  CloseResFile(file);
  // Opened by the test and not by a method, so the command below has to hand back this very
  // reference with its read-only access.
  file = platform::OpenResFileAtPath(Posix("ro.rsrc"), fsRdPerm);
  ASSERT_GT(file, 0);
  // With the structure's file current, the lines below can reach ro.rsrc only through the
  // reference in r.
  UseResFile(structure_);

  ASSERT_EQ(Run("r:=OPEN RESOURCE FILE(\"ro.rsrc\")"), 0);
  ASSERT_EQ(Ref("r"), file);
  ASSERT_EQ(Run("t:=TEXT RESOURCE(1;r)"), 0);
  EXPECT_EQ(Text("t"), "read me");
  EXPECT_EQ(Run("SET TEXT RESOURCE(1;\"changed\";r)"), addResFailed);
  EXPECT_EQ(LastShown(), ItemText(112));
  EXPECT_EQ(ProcessOKValue(), 0);
  EXPECT_EQ(BytesIn(file, 'TEXT', 1), "read me");
  EXPECT_EQ(Run("SET TEXT RESOURCE(2;\"new\";r)"), addResFailed);
  EXPECT_EQ(BytesIn(file, 'TEXT', 2), "<none>");
  // The file was open before the method asked for it, so the language leaves it open and the test
  // closes it itself.
  CloseResFile(file);
}

// Whatever allocation fails, a file the stack could not record is never
// left open, and an open that succeeded is on the stack.
TEST_F(ResourceFileCommandsTest, NoUnrecordedFileStaysOpenWhenMemoryRunsOut) {
  ASSERT_EQ(platform::CreateResFileAtPath(Posix("m.rsrc")), noErr);
  bool refusedForMemory = false;
  // Round n lets the n-th allocation fail, so the failure moves one request further each time. The
  // loop ends at the first success that needed fewer than n allocations; 400 only bounds it.
  for (SInt32 n = 1; n < 400; ++n) {
    SCOPED_TRACE(n);
    // Each round starts with the file closed and a new empty stack. Stack and path value are made
    // before the failure is armed, so their allocations are not counted.
    CloseLanguageResourceFiles();
    ASSERT_EQ(InitResourceFileStack(), noErr);
    ASSERT_EQ(platform::ResFileRefAtPath(Posix("m.rsrc")), -1);
    LangValue path = language::test::MakeText("m.rsrc");
    LangValue result;
    std::vector<CommandSlot> slots = {&path};
    texts_.shown.clear();
    platform::sim::ResetMemoryHooks();
    platform::sim::FailAllocationAfter(n);
    const SInt16 error = test::CallRegisteredRoutine(497, slots, &result, &frame_);
    // Read before the hooks are reset. If the count reached n, the failure really took place
    // during the call.
    const bool failedOne = platform::sim::AllocationRequests() >= n;
    platform::sim::ResetMemoryHooks();
    DisposeValue(&path);
    if (ProcessOKValue() == 1) {
      ASSERT_EQ(error, 0);
      EXPECT_EQ(ResourceFileStackCount(), 1);
      EXPECT_EQ(ResourceFileStackEntry(0).refNum, result.longint);
      if (!failedOne) break;
      // An allocation failed but the open still succeeded, so later requests remain to be tried.
      continue;
    }
    EXPECT_EQ(result.longint, 0);
    EXPECT_EQ(ResourceFileStackCount(), 0);
    EXPECT_EQ(platform::ResFileRefAtPath(Posix("m.rsrc")), -1);
    // Not every failing allocation has to surface as memFullErr; it is enough that some round
    // reports it with the message for a document that cannot be opened.
    if (error == memFullErr && LastShown() == ItemText(75)) refusedForMemory = true;
  }
  EXPECT_TRUE(refusedForMemory);
}

TEST_F(ResourceFileCommandsTest, UseCurrentResourceFileChoosesTheInnermostOrTheStructures) {
  ASSERT_EQ(platform::CreateResFileAtPath(Posix("other.rsrc")), noErr);
  // This file is neither on the stack nor the structure's, so finding it current later shows that
  // UseCurrentResourceFile left the choice alone.
  const SInt16 application = platform::OpenResFileAtPath(Posix("other.rsrc"), fsRdPerm);
  ASSERT_GT(application, 0);
  UseCurrentResourceFile();
  EXPECT_EQ(CurResFile(), structure_);  // empty stack

  ASSERT_EQ(Run("a:=CREATE RESOURCE FILE(\"a.rsrc\")"), 0);
  ASSERT_EQ(Run("b:=CREATE RESOURCE FILE(\"b.rsrc\")"), 0);
  UseCurrentResourceFile();
  EXPECT_EQ(CurResFile(), Ref("b"));

  // Inside a form dialog its file stays current, until the dialog is left.
  shell::taskuser* process = shell::CurrentProcessRecord();
  ASSERT_NE(process, nullptr);
  UseResFile(application);
  process->inFormDialog = 1;
  UseCurrentResourceFile();
  EXPECT_EQ(CurResFile(), application);
  // inFormDialog is still 1, yet with dialogVariablesOn set as well the innermost file is chosen
  // again. Only the first flag without the second keeps the dialog's file.
  process->dialogVariablesOn = 1;
  UseCurrentResourceFile();
  EXPECT_EQ(CurResFile(), Ref("b"));
  process->inFormDialog = process->dialogVariablesOn = 0;

  // Without a database nothing changes.
  UseResFile(application);
  // The stack still holds a and b, so it is the missing database alone that stops the switch.
  shell::AppGlobals().databaseOpen = 0;
  UseCurrentResourceFile();
  EXPECT_EQ(CurResFile(), application);
  CloseResFile(application);
}

// Before the opening made the stack, it counts as empty; the first open
// makes it. The quit writes and closes the language's own files only.
TEST_F(ResourceFileCommandsTest, StackLivesFromTheOpeningToTheQuit) {
  // SetUp has already made a stack; closing it brings back the nil state that holds before a
  // database opens.
  CloseLanguageResourceFiles();
  EXPECT_EQ(ResourceFileStack(), nullptr);
  ExpectLinesLeaveOK({"CLOSE RESOURCE FILE(1)"});
  ASSERT_EQ(Run("t:=TEXT RESOURCE(1)"), 0);
  EXPECT_EQ(Text("t"), "");

  ASSERT_EQ(Run("a:=CREATE RESOURCE FILE(\"a.rsrc\")"), 0);
  ASSERT_NE(ResourceFileStack(), nullptr);
  ASSERT_EQ(Run("s:=OPEN RESOURCE FILE(\"Base.RSR\")"), 0);
  ASSERT_EQ(Run("SET STRING RESOURCE(7;\"unsaved\";a)"), 0);
  UseResFile(Ref("a"));
  Handle h = Get1Resource('STR ', 7);
  ASSERT_NE(h, nullptr);
  // A 'STR ' resource is a length byte and its characters: 3 and "new" make 4 bytes, replacing the
  // longer "unsaved".
  SetHandleSize(h, 4);
  std::memcpy(*h,
              "\x03"
              "new",
              4);
  // This only marks the resource as changed. Finding "new" on disk later therefore proves that
  // closing the stack wrote the file.
  ChangedResource(h);

  CloseLanguageResourceFiles();
  EXPECT_EQ(ResourceFileStack(), nullptr);
  EXPECT_EQ(platform::ResFileRefAtPath(Posix("a.rsrc")), -1);
  EXPECT_EQ(platform::ResFileRefAtPath(Posix("Base.RSR")), structure_);
  const SInt16 again = platform::OpenResFileAtPath(Posix("a.rsrc"), fsRdPerm);
  EXPECT_EQ(BytesIn(again, 'STR ', 7), std::string("\x03"
                                                   "new",
                                                   4));
  CloseResFile(again);
}

}  // namespace language::commands::resource_file_test
