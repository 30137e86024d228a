// Start-up wiring of the structure layer and the shell.
#include "app/StructureStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/data/DataFile.h"
#include "engine/data/base/EngineErrorHooks.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/MenuBarLoading.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/Reindexing.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/StructureServices.h"
#include "engine/structure/TableStructureList.h"
#include "platform/Endian.h"
#include "platform/Resources.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationSteps.h"
#include "shell/EngineHooks.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessTable.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/ui/DatabaseMenuBars.h"

namespace {

// The hook holds the address of the shell's function, so the structure layer asks for the number
// at each call and sees every change made after connecting.
TEST(StructureStartupTest, EditLocksFollowTheRunningProcess) {
  app::ConnectStructureServices();
  const SInt16 before = shell::GetCurrentProcessNumber();
  for (SInt16 n : {SInt16(0), SInt16(3), SInt16(7)}) {
    shell::SetCurrentProcessNumber(n);
    EXPECT_EQ(structure::CurrentProcessNumber(), n);
  }
  shell::SetCurrentProcessNumber(before);
  // With no hook installed the structure layer falls back to process number 1, a value that
  // differs from 0, 3 and 7, so the loop's results can only have come through the hook.
  YieldHooks().processNumber = nullptr;
  EXPECT_EQ(structure::CurrentProcessNumber(), 1);
  engine_structure::ResetForTests();
}

// An open structure in memory, connected to the shell as the server does.
class StructureWiringTest : public pseudorestest::PseudoResTest {
 protected:
  // The base fixture comes first because the resource file is created in the environment it
  // prepares. ASSERT_GT stops the set-up before connecting when no file reference was returned.
  void SetUp() override {
    PseudoResTest::SetUp();
    ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    app::ConnectStructureServices();
  }
  // ForgetMenuBars reaches the shell's bar table through the connected hooks, so it runs before
  // the resets. Hooks outlive a test; assigning default-constructed sets drops the installed
  // lambdas so that the next test starts unconnected. The base fixture is torn down last.
  void TearDown() override {
    ForgetMenuBars();
    OpenTableStructures().Clear();
    shell::SetCurrentProcessNumber(0);
    shell::ResetApplicationSteps();
    shell::EngineCalls() = shell::EngineHooks{};
    shell::CurrentShellServices() = shell::ShellServices{};
    shell::CurrentDatabaseMenuHooks() = shell::DatabaseMenuHooks{};
    engine_structure::ResetForTests();
    engine_base::ResetForTests();
    PseudoResTest::TearDown();
  }
};

TEST_F(StructureWiringTest, TheShellServesTheBarsTheStructureLoads) {
  AddPseudoResource(NewHandleClear(18), kMenuBarResourceType, 200);
  Handle list = NewHandleClear(6);
  // Three big-endian 16-bit words: 2, 200 and -1. The published table then has two entries, 200
  // and -1, as many as the first word says.
  const UInt8 ids[6] = {0, 2, 0, 200, 0xFF, 0xFF};
  std::memcpy(*list, ids, 6);
  AddPseudoResource(list, kMenuBarListType, 0);

  // The flush reaches the rebuildMenuBarTable hook, which runs LoadMenuBars; that hands its bars
  // to publishMenuBars, which clears MenuBarTable and fills it again.
  shell::FlushMenuBarTable();  // the shell asks the structure for its bars
  ASSERT_EQ(shell::MenuBarTable.size(), 2u);
  EXPECT_EQ(shell::MenuBarTable[0].resourceId, 200);
  // The entry carries the very handle the structure's lookup returns, not a copy of the bar.
  EXPECT_EQ(shell::MenuBarTable[0].loaded, GetPseudoResource(kMenuBarResourceType, 200, false));
  EXPECT_EQ(shell::MenuBarTable[1].resourceId, -1);
  // Loading has to succeed here, or the null result after ForgetMenuBars would prove nothing.
  ASSERT_NE(shell::LoadMenuBar(1, false), nullptr);

  ForgetMenuBars();  // the structure closes
  EXPECT_TRUE(shell::MenuBarTable.empty());
  EXPECT_EQ(shell::LoadMenuBar(1, false), nullptr) << "nothing shared is left";
  EXPECT_EQ(ErrorMessageHooks().showErrorMessage, &shell::ShowErrorMessage);
}

TEST_F(StructureWiringTest, TheShellReadsStructureSettingsAndTableNames) {
  ASSERT_EQ(WritePrefLong('mem!', -6, 0x01020304), noErr);
  auto& read = shell::CurrentShellServices().readStructurePreference;
  ASSERT_TRUE(read);
  UInt8 bytes[4] = {};
  EXPECT_EQ(read('mem!', -6, bytes, 4), noErr);
  // The setting comes back as raw bytes in big-endian order, 01 02 03 04, whatever the host's byte
  // order, so a caller has to convert it before using it as a number.
  EXPECT_EQ(platform::ReadBE32(bytes), 0x01020304u);
  // No setting with id -7 was written, so the read has to return an error.
  EXPECT_NE(read('mem!', -7, bytes, 4), noErr);

  OpenTableStructures().Append(std::make_unique<TableStructure>(), "People");
  ASSERT_NE(shell::EngineCalls().tableName, nullptr);
  // Table numbers start at 1. Number 2 lies past the single table and gives an empty name, not a
  // failure.
  EXPECT_EQ(shell::EngineCalls().tableName(1), "People");
  EXPECT_EQ(shell::EngineCalls().tableName(2), "");
}

TEST_F(StructureWiringTest, AnEndingProcessGivesUpItsEditLocks) {
  bool lockedByOther = false;
  // The edit lock is recorded under the process that is current when the resource is fetched for
  // editing, so the number is set first.
  shell::SetCurrentProcessNumber(3);
  ASSERT_EQ(WritePrefLong('mem!', -6, 1), noErr);
  ASSERT_NE(GetPseudoResourceForEditing('mem!', -6, &lockedByOther, true), nullptr);
  CPseudoResFile* file = FindPseudoResFile(CurPseudoResFile());
  ASSERT_EQ(file->GetEditLockOwner('mem!', -6), 3);

  shell::taskuser other;
  other.processNumber = 4;
  // The connected step looks only at the context's processNumber and ignores the last argument, so
  // the 2 here and the 1 below play no part in which locks go.
  shell::RunProcessEndStep(shell::ProcessEndStep::kClearStructureEditMarks, &other, 2);
  EXPECT_EQ(file->GetEditLockOwner('mem!', -6), 3) << "another process's end keeps the lock";
  shell::taskuser ending;
  ending.processNumber = 3;
  shell::RunProcessEndStep(shell::ProcessEndStep::kClearStructureEditMarks, &ending, 1);
  // An owner of 0 means that nobody holds the lock.
  EXPECT_EQ(file->GetEditLockOwner('mem!', -6), 0);
}

// A structure file that cannot be written, whose 'RWDB' -2 asks for it, is
// opened only when the Responder accepts the question; one that does not
// ask opens without a question.
TEST_F(StructureWiringTest, TheQuestionBeforeAStructureThatCannotBeWrittenGoesToTheResponder) {
  using platform::QuestionKind;
  // When asked is false no question is scripted, so answer stays unused; warn becomes the single
  // data byte of 'RWDB' -2.
  struct Case {
    const char* name;
    UInt8 warn;
    bool asked;
    platform::Answer answer;
    bool opens;
  };
  const Case cases[] = {
      {"accepted", 1, true, platform::ItemAnswer(1), true},
      {"declined", 1, true, platform::CancelAnswer(), false},
      {"not asked for", 0, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pseudorestest::ImgEntry rwdb;
    rwdb.id = -2;
    rwdb.data = {c.warn};
    volume_.SetContents("Disk:Locked.Q7B", pseudorestest::BuildImage({{'RWDB', {rwdb}}}));
    volume_.SetLocked("Disk:Locked.Q7B", true);
    // The responder lives for one round, so each case brings its own script and no answer carries
    // over to the next.
    platform::test::ScriptedResponder responder;
    if (c.asked)
      responder.Expect(QuestionKind::kAlert, "will not be saved. Open it anyway?", c.answer);
    const SInt16 ref = OpenPseudoResFile("Disk:Locked.Q7B", false);
    EXPECT_EQ(ref != 0, c.opens);
    // A declined question gives reference 0 and userCanceledErr, which lets a caller tell a
    // refusal from a file that failed to open.
    if (!c.opens) {
      EXPECT_EQ(PseudoResError(), userCanceledErr);
    }
    // Accepting the question opens the file but does not make it writable. It is closed because
    // the next round puts new contents under the same path.
    if (ref != 0) {
      EXPECT_FALSE(FindPseudoResFile(ref)->IsWritable());
      ClosePseudoResFile(ref, false);
    }
  }
}

// Resource names are found as the program compares names: case and
// diacritical marks aside, with the wildcard.
TEST_F(StructureWiringTest, ResourceNamesCompareAsTheProgramComparesNames) {
  AddPseudoResource(NewHandleClear(4), 'TEST', 9);
  // The names are Pascal strings, length byte first, and 0x8E is é in Mac Roman. The literals are
  // split because a hex escape takes in every hex digit after it: "\x04Cl" would read as the
  // escape \x04C.
  SetPseudoResourceName('TEST', 9,
                        reinterpret_cast<ConstStringPtr>("\x04"
                                                         "Cl\x8E"
                                                         "s"));  // "Clés"
  ASSERT_EQ(PseudoResError(), noErr);
  // In "Cl@" the @ is the wildcard and stands for the remaining "és", so a name of length 3 finds
  // one of length 4.
  for (const char* name : {"\x04"
                           "cles",
                           "\x04"
                           "CL\x8E"
                           "S",
                           "\x03"
                           "Cl@"})
    EXPECT_EQ(GetNamedPseudoResource('TEST', reinterpret_cast<ConstStringPtr>(name), false), 9)
        << name + 1;
  // "Clef" differs from the stored name in a base letter, not just in case or accent, and 0
  // reports that nothing was found.
  EXPECT_EQ(GetNamedPseudoResource('TEST',
                                   reinterpret_cast<ConstStringPtr>("\x04"
                                                                    "Clef"),
                                   false),
            0);
}

// With 'BROM' 128 in the resource chain a change of sort order alone keeps
// the index keys without asking; without it the question decides.
TEST_F(StructureWiringTest, TheBromResourceKeepsTheKeysWhenOnlyTheSortOrderChanged) {
  const std::string folder = platform::test::MakeTempFolder("q7brom.");
  ASSERT_FALSE(folder.empty());
  const std::string file = folder + "/Brom.rsrc";
  ASSERT_EQ(platform::CreateResFileAtPath(file), noErr);
  // Static, so that the lambda below can count without a capture.
  static int asked = 0;
  // Only these two services are replaced; sortOrderFixed keeps the shell function that
  // ConnectStructureServices installed, which is what this test exercises.
  StructureIndexServices().currentSortOrder = [] { return SInt16(4); };
  StructureIndexServices().askReindex = [] {
    ++asked;
    return kReindexRebuild;
  };
  for (const bool brom : {false, true}) {
    SCOPED_TRACE(brom ? "BROM 128 present" : "no BROM 128");
    SInt16 ref = -1;
    if (brom) {
      ref = platform::OpenResFileAtPath(file, fsRdWrPerm);
      ASSERT_NE(ref, -1);
      const UInt8 noName[1] = {0};
      AddResource(NewHandleClear(2), 'BROM', 128, noName);
      ASSERT_EQ(ResError(), noErr);
    }
    // The header bytes are built anew in each round, so the second check does not depend on what
    // the first left behind.
    engine_data::DataFileForTests().tableHeaders.assign(42, 0);
    platform::WriteBE16(engine_data::DataFileForTests().tableHeaders.data() + 12, 3);
    platform::WriteBE16(engine_data::DataFileForTests().tableHeaders.data() + 6, 2);
    asked = 0;
    // Without 'BROM' the result is askReindex's own answer, kReindexRebuild, after one call. With
    // it the check settles on kReindexKeepKeys and the counter stays at 0.
    EXPECT_EQ(CheckSortOrderChange(false), brom ? kReindexKeepKeys : kReindexRebuild);
    EXPECT_EQ(asked, brom ? 0 : 1);
    // Closing the file takes its 'BROM' out of the resource chain, and it has to happen before the
    // folder is removed.
    if (ref != -1) CloseResFile(ref);
  }
  engine_data::DataFileForTests().tableHeaders.clear();
  // Assigning a default set drops both lambdas and the connected sortOrderFixed.
  StructureIndexServices() = IndexServices{};
  platform::test::RemoveTempFolder(folder);
}

}  // namespace
