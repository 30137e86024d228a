// Test support of the import/export tests: the engine and language of the
// command tests with the framework started on top, as the program starts it
// (the settings' strings, streams and arrays need it). Header only: linked
// into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "shell/Scheduler.h"

namespace ie_test {

class FrameworkCommandFixture : public language::commands::test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  // Last of a derived fixture's TearDown, after it put back what it changed.
  void TearDown() override {
    framework::ResetForTests();
    StopEngineAndLanguage();
  }

  SInt16 Run(const std::string& line) {
    return language::commands::test::RunPackLine(line, &frame_);
  }
  // Runs the line with OK and DOCUMENT preset; answers the language error.
  SInt16 RunCommand(const std::string& line) {
    ProcessOKValue() = 7;
    Put("OK", language::test::MakeLongint(7));
    Put("DOCUMENT", language::test::MakeText("none"));
    return Run(line);
  }
  std::string Document() { return language::test::TextOf(Get("DOCUMENT")); }
};

// The engine tests' start: virtual time (the runs' yields pass without
// waiting), the scheduler, the framework (the engine's bulk path carries the
// columns' arrays as framework arrays) and identity character maps.
class RunningEngineFixture : public language::commands::test::EngineCommandFixture {
 protected:
  RunningEngineFixture() : source_(clock_) {}
  void SetUp() override {
    EngineCommandFixture::SetUp();
    if (HasFatalFailure()) return;
    platform::SetClock(&clock_);
    platform::SetEventSource(&source_);
    shell::InitScheduler();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    for (int b = 0; b < 256; ++b) {
      process_.inputMap[b] = UInt8(b);
      process_.outputMap[b] = UInt8(b);
    }
  }
  // Last of a derived fixture's TearDown, after it put back what it changed.
  void TearDown() override {
    TermFramework();
    shell::DisposeProcessTable();
    StopEngineAndLanguage();
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
  }

  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_;
};

}  // namespace ie_test
