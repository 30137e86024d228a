// Test support of the import/export tests: the engine and language of the
// command tests with the framework started on top, as the program starts it
// (the settings' strings, streams and arrays need it). Header only: linked
// into tests alone.
#pragma once

#include <gtest/gtest.h>

#include "framework/core/FrameworkTestFixture.h"
#include "language/commands/EngineCommandTestSupport.h"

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
};

}  // namespace ie_test
