// A scratch data file with the log's globals put back around each case: a
// manual clock, and a running process number the case may change through
// `process_`. Header only: it is linked into the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include "engine/data/DataFileTestSupport.h"
#include "engine/data/base/EngineYield.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/ResetForTests.h"
#include "platform/Clock.h"

class LogFileFixture : public DataFileTest {
 protected:
  explicit LogFileFixture(SInt16 process = 3) : firstProcess_(process) {}

  void SetUp() override {
    DataFileTest::SetUp();
    PlaceFolder();
    platform::SetClock(&clock_);
    process_ = firstProcess_;
    YieldHooks().processNumber = RunningProcess;
    ASSERT_EQ(FormatOne(), noErr);
  }
  void TearDown() override {
    EXPECT_EQ(ShutLogFile(), noErr);
    engine_log::ResetForTests();
    engine_base::ResetForTests();
    platform::SetClock(nullptr);
    DataFileTest::TearDown();
  }

  // Runs before the data file is made, for a case that wants it elsewhere.
  virtual void PlaceFolder() {}

  static SInt16 RunningProcess() { return process_; }

  static inline SInt16 process_ = 3;
  platform::ManualClock clock_;

 private:
  SInt16 firstProcess_;
};
