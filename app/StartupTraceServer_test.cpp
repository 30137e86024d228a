// A quit signal against processes stopped in the debugger, served by the
// real q7server from structures the real q7sample builds out of method texts
// (app/startup-trace-methods): the start-up method stops once and leaves a
// process that stops before every round, or the start-up method (or the
// shut-down method) itself never returns. Each stop is one question in the server's log, which the
// daemon's policy answers at once; the server ends with 0 on SIGINT and on SIGTERM, and what a
// client saved before the signal is there after a restart.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "app/DebuggerStructureForTests.h"
#include "app/MethodsServerForTests.h"
#include "app/SampleWithMethodsForTests.h"

namespace {

using apptest::CliOutcome;

class StartupTraceServerTest : public apptest::MethodsServerFixture {
 protected:
  // Waits for the server's log to hold `text` and the rest of its line.
  bool WaitForLine(const std::string& text) {
    const size_t at = harness_->server().WaitForFrom(0, text);
    return at != std::string::npos && harness_->server().WaitForFrom(at, "\n") != std::string::npos;
  }
  // Runs `method` through q7cli; true when it ended without an error.
  bool RunToItsEnd(const std::string& method) {
    const CliOutcome run = Cli({"run", method});
    EXPECT_EQ(run.exit, 0) << method << ": " << run.err << Log();
    return run.out.find("\nended: yes\nerror: 0\n") != std::string::npos;
  }
  // Sends `signal` and waits for the server's exit; its code.
  int EndWith(int signal) {
    harness_->server().Signal(signal);
    return harness_->server().Exit();
  }

  static constexpr const char* kStartupStop =
      "dialog (Debugger): Debugger - On Server Startup / On Server Startup / TRACE command";
  static constexpr const char* kTracerStop =
      "dialog (Debugger): Debugger - Tracer / TraceRounds / TRACE command";
};

// The start-up method's stop left the listener with the menu bar, where the
// signal's quit went unread; the tracer, stopping on every round, took any
// quit that reached it for its window. Both signals end the server, and the
// record saved before each is kept.
TEST_F(StartupTraceServerTest, AQuitSignalEndsTheServerWhileItsProcessesStopInTheDebugger) {
  ASSERT_TRUE(apptest::GenerateFromTestMethods("startup-trace-methods", "q7trace.", &dir_));
  ServeFolder();
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}};
  int saved = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (saved > 0) {
      ASSERT_TRUE(harness_->StartAgain());
      ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure())) << Log();
    }
    ASSERT_TRUE(WaitForLine(kStartupStop)) << Log();
    ASSERT_TRUE(WaitForLine(kTracerStop)) << Log();
    ASSERT_TRUE(RunToItsEnd("SaveCustomer")) << Log();
    ++saved;
    EXPECT_EQ(Value("<>vCustomers").substr(0, 2), std::to_string(saved) + "\n");

    EXPECT_EQ(EndWith(c.signal), 0) << Log();
    EXPECT_NE(Log().find(std::string(c.name) + " received: quitting"), std::string::npos);
    EXPECT_NE(Log().find("quit requested"), std::string::npos) << Log();
  }

  // Both saves were answered before their signal: both are there.
  ASSERT_TRUE(harness_->StartAgain());
  ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure())) << Log();
  ASSERT_TRUE(RunToItsEnd("CountCustomers")) << Log();
  EXPECT_EQ(Value("<>vCustomers").substr(0, 2), "2\n") << Log();
}

// The listener itself never gets past the start-up method: it stops in the
// debugger on every round and takes no client. The quit stops the method as
// it stops any other, and the listener ends itself.
TEST_F(StartupTraceServerTest, AStartUpMethodThatNeverReturnsEndsWithTheQuit) {
  std::string out;
  ASSERT_TRUE(apptest::GenerateFromMethodTexts(
      "q7traceforever.",
      {{"OnServerStartup", "<>vN:=0\nWhile (True)\nTRACE\n<>vN:=<>vN+1\nEnd while\n"}}, &dir_,
      &out));
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    if (harness_ == nullptr) {
      ServeFolder("", out);
    } else {
      ASSERT_TRUE(harness_->StartAgain());
      ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure())) << Log();
    }
    // Two stops: the method is in its loop.
    const size_t first = harness_->server().WaitForFrom(0, kStartupStop);
    ASSERT_NE(first, std::string::npos) << Log();
    ASSERT_NE(harness_->server().WaitForFrom(first + 1, kStartupStop), std::string::npos) << Log();
    EXPECT_EQ(EndWith(signal), 0) << Log();
    // The quit stopped the method: the listener ended itself.
    EXPECT_EQ(Log().find("ended by force"), std::string::npos) << Log();
  }
}

// The quit waits for the shut-down method, which here never returns; the
// server window process reads no event meanwhile, so a second signal stops
// the method and the quit goes on.
TEST_F(StartupTraceServerTest, AShutDownMethodThatNeverReturnsIsStoppedByTheNextSignal) {
  std::string out;
  ASSERT_TRUE(apptest::GenerateFromMethodTexts(
      "q7traceshutdown.",
      {{"OnServerShutdown",
        "LOG EVENT(\"the shut-down method starts\")\nWhile (True)\nTRACE\n<>vN:=1\nEnd "
        "while\n"}},
      &dir_, &out));
  ServeFolder("", out);
  harness_->server().Signal(SIGINT);
  const size_t started = harness_->server().WaitForFrom(0, "the shut-down method starts");
  ASSERT_NE(started, std::string::npos) << Log();
  ASSERT_NE(harness_->server().WaitForFrom(started, "dialog (Debugger): "), std::string::npos)
      << Log();
  EXPECT_EQ(EndWith(SIGTERM), 0) << Log();
  EXPECT_NE(Log().find("the shut-down method was still running: it is stopped"), std::string::npos)
      << Log();
}

}  // namespace
