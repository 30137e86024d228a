// A test fixture with a folder of its own under $TMPDIR (or /tmp) for file tests: made
// before each case with the file hooks reset, removed after it, and every
// fork the case opened must be closed by then. Header only: it is linked into
// the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/Files.h"
#include "platform/TestTempFolder.h"

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7files.");
    ASSERT_FALSE(dir_.empty());
    platform::sim::ResetFileHooks();
    openAtStart_ = platform::OpenForkCount();
  }
  void TearDown() override {
    platform::sim::ResetFileHooks();
    EXPECT_EQ(platform::OpenForkCount(), openAtStart_) << "a fork was left open";
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }

  std::string dir_;
  SInt32 openAtStart_ = 0;
};
