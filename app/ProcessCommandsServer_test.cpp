// The process commands in the running server: a method run through q7cli
// starts another method as a process of its own, with a parameter, and that
// process leaves what it was given where q7cli can read it.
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

class ProcessCommandsServerTest : public apptest::MethodsServerFixture {
 protected:
  void SetUp() override {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "Q7_SOURCE_DIR is not set";
    dir_ = platform::test::MakeTempFolder("q7process.");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(apptest::GenerateFromMethodsFolder(
        std::string(source) + "/app/process-commands-methods", dir_));
    ServeFolder();
  }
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

}  // namespace
