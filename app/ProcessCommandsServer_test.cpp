// The process commands and their neighbours in the running server, run
// through q7cli from the methods of app/process-commands-methods: a method
// starts another method as a process of its own, with a parameter; a
// semaphore held by one process is refused to another; external programs
// run with what they are given and with the environment set for them;
// variables go through a document and back; an unknown channel number ends
// the method. What the methods leave is read back with getvar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;

// The cases share one server: each runs methods of its own and reads the
// variables they set; the worker process one starts ends with its method,
// and q7cli's connections end with each run.
class ProcessCommandsServerTest : public apptest::MethodsServerFixture {
 protected:
  static void TearDownTestSuite() { StopSuiteServer(&suite_server_); }
  void SetUp() override {
    UseSuiteServer(&suite_server_, [this] {
      const char* source = std::getenv("Q7_SOURCE_DIR");
      ASSERT_NE(source, nullptr) << "Q7_SOURCE_DIR is not set";
      dir_ = platform::test::MakeTempFolder("q7process.");
      ASSERT_FALSE(dir_.empty());
      ASSERT_TRUE(apptest::GenerateFromMethodsFolder(
          std::string(source) + "/app/process-commands-methods", dir_));
      ServeFolder();
    });
  }
  static SuiteServer suite_server_;
  // Asks for the interprocess variable until it has a value or the time
  // limit passes; answers its value line ("" when it never got one).
  std::string PollValue(const std::string& name) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < limit) {
      const CliOutcome got = Cli({"getvar", "1", name});
      const size_t at = got.out.find("value: ");
      if (got.exit == 0 && at != std::string::npos) return got.out.substr(at + 7);
    }
    return "";
  }
};
ProcessCommandsServerTest::SuiteServer ProcessCommandsServerTest::suite_server_;

TEST_F(ProcessCommandsServerTest, ANewProcessRunsAMethodWithItsParameter) {
  const CliOutcome run = Cli({"run", "StartWorker"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  EXPECT_NE(Value("<>vWorker").substr(0, 2), "0\n") << "the worker's process number";

  // The worker writes its state first, then the parameter.
  EXPECT_EQ(PollValue("<>vParameter").substr(0, 6), "hello\n") << Log();
  EXPECT_EQ(Value("<>vNumber"), Value("<>vWorker")) << "its own number, found by its name";
  EXPECT_EQ(Value("<>vState").substr(0, 2), "0\n") << "running while it asks";
}

// q7cli's report of a run: "ended: yes" and the method's error.
std::string RunEnding(const CliOutcome& run) {
  const size_t at = run.out.find("\nended: ");
  return at == std::string::npos ? run.out : run.out.substr(at + 1);
}

TEST_F(ProcessCommandsServerTest, ClientProcessesLeaveOutTheListenerAndTheRunningOne) {
  const CliOutcome run = Cli({"run", "CountClientProcesses"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  // The method runs in a procedure process of its own: the listener and it
  // are left out, q7cli's connection is the one client process counted.
  EXPECT_EQ(Value("<>vClients"), "1\n") << Log();
}

TEST_F(ProcessCommandsServerTest, ASemaphoreHeldByOneProcessIsRefusedToAnother) {
  const CliOutcome run = Cli({"run", "HoldTheLock"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_EQ(RunEnding(run).substr(0, 20), "ended: yes\nerror: 0\n") << run.out << Log();
  EXPECT_EQ(Value("<>vTaken"), "false\n") << "the holder got it";
  EXPECT_EQ(Value("<>vTryAnswer"), "true\n") << "the other process, not waiting, did not";
  EXPECT_EQ(Value("<>vInUse"), "false\n") << "released";
}

TEST_F(ProcessCommandsServerTest, ExternalProgramsRunWithTheirInputAndEnvironment) {
  const CliOutcome run = Cli({"run", "LaunchPrograms"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_EQ(RunEnding(run).substr(0, 20), "ended: yes\nerror: 0\n") << run.out << Log();
  EXPECT_EQ(Value("<>vCatOut"), "hello\n");
  // getvar writes a line feed inside a text as a backslash and n.
  EXPECT_EQ(Value("<>vEchoOut"), "bar\\n\n");
}

TEST_F(ProcessCommandsServerTest, VariablesGoThroughADocumentAndBack) {
  const CliOutcome run = Cli({"run", "SaveAndLoadVariables"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_EQ(RunEnding(run).substr(0, 20), "ended: yes\nerror: 0\n") << run.out << Log();
  EXPECT_EQ(Value("<>vText"), "kept\n");
  EXPECT_EQ(Value("<>vReal"), "2.5\n");
  EXPECT_EQ(Value("<>vFlag"), "true\n");
}

TEST_F(ProcessCommandsServerTest, AnUnknownChannelNumberEndsTheMethod) {
  const CliOutcome run = Cli({"run", "ChooseAnUnknownChannel"});
  EXPECT_EQ(run.exit, 1) << run.out << Log();
  EXPECT_EQ(RunEnding(run).substr(0, 21), "ended: yes\nerror: 29\n") << run.out << Log();
  const CliOutcome after = Cli({"getvar", "1", "<>vAfterChannel"});
  EXPECT_EQ(after.out.find("value: "), std::string::npos) << "the next line never ran";
}

}  // namespace
