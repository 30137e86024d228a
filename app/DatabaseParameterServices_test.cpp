// The database parameters as the server wires them: the scheduler settings
// written into the open structure and made the running ones, the table
// contexts of the running process, and the host selectors served.
#include "app/DatabaseParameterServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "app/StructureStartup.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/records/TableState.h"
#include "engine/structure/DatabaseParameters.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/ResetForTests.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "plugins/host/HostEntryPoint.h"
#include "server/clients/RequestLogger.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationSteps.h"
#include "shell/EngineHooks.h"
#include "shell/Scheduler.h"
#include "shell/ShellServices.h"
#include "shell/ui/DatabaseMenuBars.h"

namespace {

// Gives each case its own temporary folder, preferences file and open structure, then wires the
// services as the server does. Hooks, scheduler state and shell services are process-wide, so
// TearDown has to put them back or the next case would start from this one's values.
class DatabaseParameterWiringTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    folder_ = platform::test::MakeTempFolder("q7paramwiring");
    ASSERT_FALSE(folder_.empty());
    prefsPath_ = folder_ + "/Q7 Server Prefs";
    ASSERT_EQ(platform::CreateResFileAtPath(prefsPath_), noErr);
    SetPreferencesFilePath(prefsPath_);
    structure_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(structure_, 0);
    SetBaseFile(FindPseudoResFile(structure_));
    AddPseudoResource(NewHandleClear(78), 'PRQ7', 0);
    app::ConnectStructureServices();
    app::ConnectDatabaseParameters();
    // Copied before a case can change the scheduler; TearDown writes the copy back because setting
    // parameter 11 alters the running state.
    saved_ = shell::Scheduler();
  }
  void TearDown() override {
    shell::Scheduler() = saved_;
    app::DisconnectDatabaseParameters();
    shell::ResetApplicationSteps();
    shell::EngineCalls() = shell::EngineHooks{};
    // DisconnectDatabaseParameters nulls just two entries of this table, so the whole table is
    // replaced to drop whatever else was connected.
    shell::CurrentShellServices() = shell::ShellServices{};
    shell::CurrentDatabaseMenuHooks() = shell::DatabaseMenuHooks{};
    while (AuxResFileNesting() > 0) CloseAuxResFile();
    SetPreferencesFilePath("");
    engine_structure::ResetForTests();
    engine_base::ResetForTests();
    PseudoResTest::TearDown();
    // The folder goes last, after the preferences path that points into it has been cleared.
    std::filesystem::remove_all(folder_);
  }

  std::string folder_, prefsPath_;
  SInt16 structure_ = 0;
  shell::SchedulerState saved_;
};

// Before the shell's writes were connected, 'schd' could not be written in
// the server at all (the selectors answered resNotFound).
TEST_F(DatabaseParameterWiringTest, SchedulerSettingsReachTheStructureFileAndTheMainLoop) {
  // One byte per setting: the wait gap 3 lowest, then the maximum 10, then the base 5. The shifts
  // bind tighter than the ors, so no parentheses are needed.
  const SInt32 packed = 3 | 10 << 8 | 5 << 16;
  EXPECT_EQ(GetSetDatabaseParameter(1, 11, 1, packed, nullptr, nullptr), 0);
  EXPECT_EQ(shell::Scheduler().eventWaitGap, 3);
  // The running scheduler holds time-outs in 256ths of a tick, so a base of 5 becomes 1280 and the
  // maximum of 10 becomes 2560.
  EXPECT_EQ(shell::Scheduler().eventTimeoutBase, 5 * 256);
  EXPECT_EQ(shell::Scheduler().eventTimeoutMax, 10 * 256);
  EXPECT_EQ(GetSetDatabaseParameter(1, 11, 0, 0, nullptr, nullptr), packed);

  // A base above the maximum takes the maximum in force.
  EXPECT_EQ(GetSetDatabaseParameter(1, 10, 1, 2 | 4 << 8 | 90 << 16, nullptr, nullptr), 0);
  EXPECT_EQ(shell::Scheduler().eventWaitGap, 3) << "'schd' 1 is kept, not run";

  ClosePseudoResFile(structure_, false);  // what is on disk
  ASSERT_GT(OpenPseudoResFile("Disk:Base.Q7B", false), 0);
  Handle two = GetPseudoResource('schd', 2, true);
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(GetHandleSize(two), 26);
  // The stored block keeps plain ticks as big-endian 16-bit words, in the packed order of gap,
  // maximum, base, without the factor of 256.
  EXPECT_EQ(platform::ReadBE16(*two), 3);
  EXPECT_EQ(platform::ReadBE16(*two + 2), 10);
  EXPECT_EQ(platform::ReadBE16(*two + 4), 5);
  Handle one = GetPseudoResource('schd', 1, true);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(platform::ReadBE16(*one), 2);
  EXPECT_EQ(platform::ReadBE16(*one + 2), 4);
  // The base asked for was 90. It is cut to the maximum set through parameter 11, not to the 4
  // stored beside it, so a kept base may exceed its own block's maximum.
  EXPECT_EQ(platform::ReadBE16(*one + 4), 10) << "the running maximum, 10 ticks";
}

TEST_F(DatabaseParameterWiringTest, ThresholdsAreThoseOfTheRunningProcesssTableContext) {
  EXPECT_EQ(GetSetDatabaseParameter(4, 3, 1, 250000, nullptr, nullptr), 0);
  TableState* state = GetTableState(4);
  ASSERT_NE(state, nullptr);
  // The 250000 passed in is capped at 100000 before it reaches the table context.
  EXPECT_EQ(state->indexThreshold, 100000);
  EXPECT_EQ(GetSetDatabaseParameter(4, 2, 1, 5, nullptr, nullptr), 0);
  // The flag is stored as 0 or 1, so the 5 passed in becomes 1.
  EXPECT_EQ(state->thresholdFlag, 1);
  state->indexThreshold = 0;  // the main fiber's contexts outlive the case
  state->thresholdFlag = 0;
}

TEST_F(DatabaseParameterWiringTest, HostSelectorsServeTheTimeoutAndCancelTheConnectionDialog) {
  HostParamBlock block;
  block.byte8 = 1;
  // The number 7 itself travels in the pointer field; the handler casts it back to an integer and
  // never dereferences it.
  block.handleOrPtr = reinterpret_cast<void*>(std::intptr_t(7));
  plugins::HostEntryPoint(554, &block);
  EXPECT_EQ(block.error, noErr);
  EXPECT_EQ(block.answer, 2) << "the default time-out before the call";
  // Read from the preference resource instead of through the selector, which shows where the set
  // stored its value.
  EXPECT_EQ(ReadPrefLong('tim!', 0, -1), 7);

  HostParamBlock read;
  plugins::HostEntryPoint(554, &read);
  EXPECT_EQ(read.answer, 7);

  HostParamBlock dialog;
  // A non-zero start value makes the later check for 0 prove that the handler cleared the name.
  dialog.text[0] = 3;
  plugins::HostEntryPoint(552, &dialog);
  EXPECT_EQ(dialog.error, userCanceledErr);
  ASSERT_NE(dialog.handleOrPtr, nullptr) << "the result cell is always there to read";
  // The cell must be read as intptr_t, the type the handler declares it with.
  EXPECT_EQ(*static_cast<const intptr_t*>(dialog.handleOrPtr), -1) << "cancelled";
  EXPECT_EQ(dialog.text[0], 0) << "no server name";
}

// Parameter 28 reaches the request log of the running server: nothing before
// the listener has made its logger, then the number of the open file.
TEST_F(DatabaseParameterWiringTest, RequestLogParameterSwitchesTheServersLog) {
  constexpr SInt32 kRequestLogSelector = 28;
  static std::string structurePath;
  // Assigned apart from the declaration, because a static initialiser would run once and keep the
  // first folder if the case is repeated in one process.
  structurePath = folder_ + "/Base.Q7B";
  // The lambda captures nothing and can still name the path because that is static. The log file
  // is expected beside this structure file.
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    *file = FSRef{structurePath};
    return true;
  };
  const auto parameter = [&](UInt8 set, SInt32 value) {
    return GetSetDatabaseParameter(1, kRequestLogSelector, set, value, nullptr, nullptr);
  };
  EXPECT_EQ(parameter(1, 5), 0);
  // Without a logger the 5 is not remembered, so a later read still gives 0.
  EXPECT_EQ(parameter(0, 0), 0);

  server::CreateRequestLogger();
  EXPECT_EQ(parameter(1, 5), 0) << "the value before the change";
  EXPECT_EQ(parameter(0, 0), 5);
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/Q7RequestsLog_5.txt"));
  // Setting 0 closes the log, and the call answers the number that was open until then.
  EXPECT_EQ(parameter(1, 0), 5);
  EXPECT_FALSE(server::RequestLogIsOpen());
  EXPECT_EQ(parameter(0, 0), 0);
  // The logger and the folder hooks are undone here because the fixture's own TearDown has no step
  // for them. The checks above are all EXPECT, so a failed one still lets these lines run.
  server::DeleteRequestLogger();
  shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
}

}  // namespace
