// A test fixture with a folder of its own under /tmp for file tests: made
// before each case with the file hooks reset, removed after it, and every
// fork the case opened must be closed by then. Header only: it is linked into
// the test programs alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Files.h"

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/q7files.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    platform::sim::ResetFileHooks();
    openAtStart_ = platform::OpenForkCount();
  }
  void TearDown() override {
    platform::sim::ResetFileHooks();
    EXPECT_EQ(platform::OpenForkCount(), openAtStart_) << "a fork was left open";
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  std::string dir_;
  SInt32 openAtStart_ = 0;
};
