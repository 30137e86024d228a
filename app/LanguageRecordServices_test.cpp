#include "app/LanguageRecordServices.h"

#include <gtest/gtest.h>

#include <cstring>

#include "language/core/CommandStandIns.h"
#include "language/core/PluginCalls.h"
#include "language/core/PluginRoutines.h"
#include "language/core/ResetForTests.h"
#include "language/core/TokenizedCode.h"
#include "shell/ErrorReporting.h"

namespace app {
namespace {

SInt16 gCalledRoutine = 0;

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
  language::PluginRoutineTables().routines.push_back(routine);
  language::PluginCallHooks().call = AnswerSeven;

  language::CodeToken token;
  language::MakeNameToken(&token, language::kTokPluginRoutine, routine.name);
  LangValue operand;
  language::CallPluginCommandAsFunction(token.bytes, &operand, nullptr);
  EXPECT_EQ(gCalledRoutine, 1);
  EXPECT_EQ(operand.type, kRealType);
  EXPECT_EQ(operand.real, 7);
  EXPECT_TRUE(language::CommandStandIns().calls.empty());
  language::ResetForTests();
}

}  // namespace
}  // namespace app
