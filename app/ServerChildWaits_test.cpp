// The waits of the server launcher that last while the child works: a child
// that keeps running past the limit without a word is waited for to its end,
// however slow the machine makes it, and one that sits idle is ended once the
// limit has passed with nothing written or run. The children are shell
// loops, so what is measured is the wait, not the server.
#include <gtest/gtest.h>

#include <string>

#include "app/ServerFixturesForTests.h"

namespace {

using apptest::ServerChild;

// Counting in the shell keeps it busy for about a second on an idle
// machine, several times the limit below, without writing anything.
constexpr const char* kBusyLoop = "i=0; while [ $i -lt 400000 ]; do i=$((i+1)); done; ";
// The limit the waits are given here: far below the loop's time, far above
// the longest a running child goes without a tick of processor time.
constexpr int kIdleMs = 300;

TEST(ServerChildWaitsTest, AWorkingChildIsWaitedForPastTheLimitAndAnIdleOneIsEnded) {
  struct Case {
    const char* name;
    std::string script;
    int exit;  // what ExitWhileWorking answers: -1 for a child it ended
  };
  const Case cases[] = {
      {"busy without a word, then ends", std::string(kBusyLoop) + "exit 7", 7},
      {"idle", "exec sleep 1000", -1},
      {"busy, then idle", std::string(kBusyLoop) + "exec sleep 1000", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerChild child({"-c", c.script}, {}, "/bin/sh");
    ASSERT_GT(child.pid(), 0);
    EXPECT_EQ(child.ExitWhileWorking(kIdleMs), c.exit) << child.output();
    EXPECT_FALSE(child.Running());
  }
}

TEST(ServerChildWaitsTest, ALineWrittenAfterLongWorkIsWaitedFor) {
  ServerChild child({"-c", std::string(kBusyLoop) + "echo ready; exec sleep 1000"}, {}, "/bin/sh");
  ASSERT_GT(child.pid(), 0);
  EXPECT_TRUE(child.WaitForWhileWorking("ready", kIdleMs)) << child.output();
  // The line never comes from a child that went idle after it.
  EXPECT_FALSE(child.WaitForWhileWorking("never written", kIdleMs)) << child.output();
  EXPECT_TRUE(child.Running());
  EXPECT_EQ(child.ExitWhileWorking(kIdleMs), -1);
}

}  // namespace
