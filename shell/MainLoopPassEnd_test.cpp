#include <gtest/gtest.h>

#include "shell/ShellTestSupport.h"

namespace {

using MainLoopPassEndTest = shell::test::SchedulerFixture;

// The end-of-pass call runs once per pass, after every process had its turn.
TEST_F(MainLoopPassEndTest, RunsOnceAfterTheProcessesOfEachPass) {
  static int runs, ends, runsAtEnd;
  runs = 0, ends = 0, runsAtEnd = -1;
  shell::CurrentShellServices().endOfMainLoopPass = [] {
    ++ends;
    runsAtEnd = runs;
  };
  StartCounting(&runs);
  const int before = runs;
  Walk(3);
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(runsAtEnd, runs);
  EXPECT_GT(runs, before);
}

}  // namespace
