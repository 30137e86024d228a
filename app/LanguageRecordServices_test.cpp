/*
 * Installs the record services and checks the wiring from both ends. A plug-in call made from a
 * code token must travel through the routine table to the call hook, and the deletion and trigger
 * hooks must hold the language's own functions. The tables and hooks are shared state, so both
 * cases end with a reset.
 */
#include "app/LanguageRecordServices.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/data/records/RecordHooks.h"
#include "framework/ui/ToolboxHelpers.h"
#include "language/core/CommandStandIns.h"
#include "language/core/InlineCommands.h"
#include "language/core/MethodResources.h"
#include "language/core/PluginCalls.h"
#include "language/core/PluginRoutines.h"
#include "language/core/RecordDeletion.h"
#include "language/core/ResetForTests.h"
#include "language/core/TokenizedCode.h"
#include "shell/ErrorReporting.h"

namespace app {
namespace {

SInt16 gCalledRoutine = 0;

// Stands in for the plug-in itself: it notes the routine number it was given and answers 7 as a
// raw integer.
OSErr AnswerSeven(SInt16 routine, void**, SInt16, uintptr_t* result) {
  gCalledRoutine = routine;
  *result = 7;
  return noErr;
}

// Code's plug-in calls reach the routine itself once the services are in
// place, not the recording stand-in.
TEST(LanguageRecordServicesTest, PluginCallsFromCodeReachTheRoutine) {
  InstallLanguageRecordServices();
  language::PluginRoutine routine;
  std::memcpy(routine.name, "\x05PL_Go", 6);
  routine.resultKind = language::kPluginInt32;
  // The number passed to the hook counts from 1, so the first entry in the table is called as
  // routine 1.
  language::PluginRoutineTables().routines.push_back(routine);
  language::PluginCallHooks().call = AnswerSeven;

  language::CodeToken token;
  language::MakeNameToken(&token, language::kTokPluginRoutine, routine.name);
  LangValue operand;
  language::CallPluginCommandAsFunction(token.bytes, &operand, nullptr);
  EXPECT_EQ(gCalledRoutine, 1);
  // The routine is declared with a 32-bit integer result, yet the language's operand is a real:
  // the integer 7 arrives as 7.0.
  EXPECT_EQ(operand.type, kRealType);
  EXPECT_EQ(operand.real, 7);
  EXPECT_TRUE(language::CommandStandIns().calls.empty());
  language::ResetForTests();
}

// Deletions raise the plug-in interface's record-call guard, the engine's
// triggers run the language's trigger methods, and the inline commands read
// the trigger state.
TEST(LanguageRecordServicesTest, DeletionAndTriggersAreWiredToTheirSeams) {
  InstallLanguageRecordServices();
  ASSERT_NE(language::RecordDeletionHooks().beginGuardedSection, nullptr);
  language::RecordDeletionHooks().beginGuardedSection();
  // The guard goes from 0 to 1 and must return to 0 with the matching end call.
  EXPECT_EQ(RecordCallGuard(), 1);
  language::RecordDeletionHooks().endGuardedSection();
  EXPECT_EQ(RecordCallGuard(), 0);
  EXPECT_EQ(RecordLayerHooks().tableTrigger, language::TableTriggerForEngine);
  EXPECT_EQ(language::CurrentTriggerDepth(), 0);
  EXPECT_EQ(language::GetMethodResourceHooks().forgetTriggerCode, language::ForgetTriggerCode);
  language::ResetForTests();
  // The engine's hooks are cleared on their own here, after the language's reset, so later cases
  // don't run the language's triggers.
  RecordLayerHooks() = RecordHooks{};
}

}  // namespace
}  // namespace app
