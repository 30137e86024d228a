// Resource files made, written and read back by a method of the running
// server: the stack the opening makes for them, the commands registered at
// start-up, and the structure's resource file the commands fall back on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::CliOutcome;
using apptest::RunQ7cli;

class ResourceCommandsServerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (harness_ != nullptr) EXPECT_TRUE(harness_->StopWithInterrupt()) << Log();
    harness_.reset();
    if (!dir_.empty()) platform::test::RemoveTempFolder(dir_);
  }

  // Serves the sample with `method` as the text of CountTables (which the
  // start-up method runs too).
  void Serve(const std::string& method) {
    dir_ = platform::test::MakeTempFolder("q7resources.");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(apptest::GenerateSampleWithMethods(dir_, {{"CountTables", method}}));
    harness_ = std::make_unique<apptest::ServerHarness>("", apptest::HarnessDatabase::kSample);
    harness_->ServeFixtureFolder(dir_);
    ASSERT_TRUE(harness_->Start());
    ASSERT_TRUE(harness_->server().WaitFor("serving " + harness_->structure())) << Log();
  }

  CliOutcome Cli(std::vector<std::string> rest) {
    const std::string password = dir_ + "/password";
    std::ofstream(password) << "design\n";
    chmod(password.c_str(), 0600);
    std::vector<std::string> args = {"--port",          std::to_string(harness_->port()),
                                     "--user",          "Designer",
                                     "--password-file", password};
    args.insert(args.end(), rest.begin(), rest.end());
    return RunQ7cli(args);
  }
  std::string Value(const std::string& name) {
    const CliOutcome got = Cli({"getvar", "1", name});
    EXPECT_EQ(got.exit, 0) << got.err;
    const size_t at = got.out.find("value: ");
    return at == std::string::npos ? got.out : got.out.substr(at + 7);
  }
  const std::string& Log() { return harness_->server().output(); }

  std::string dir_;
  std::unique_ptr<apptest::ServerHarness> harness_;
};

TEST_F(ResourceCommandsServerTest, AMethodMakesWritesAndReadsBackAResourceFile) {
  Serve(
      "$r:=CREATE RESOURCE FILE(\"r.rsrc\")\n"
      "<>vMade:=OK\n"
      "SET TEXT RESOURCE(128;\"kept in r\";$r)\n"
      "CLOSE RESOURCE FILE($r)\n"
      "$r:=OPEN RESOURCE FILE(\"r.rsrc\")\n"
      "<>vText:=TEXT RESOURCE(128;$r)\n"
      "<>vInner:=TEXT RESOURCE(128)\n"
      "CLOSE RESOURCE FILE($r)\n"
      // With no file of its own open, the method reaches the structure's.
      "<>vOuter:=TEXT RESOURCE(128)+\"|\"\n"
      "SET STRING RESOURCE(20001;\"in the structure\")\n"
      "<>vStructure:=STRING RESOURCE(20001)\n");
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  EXPECT_EQ(Value("<>vMade").substr(0, 2), "1\n");
  EXPECT_EQ(Value("<>vText").substr(0, 10), "kept in r\n");
  EXPECT_EQ(Value("<>vInner").substr(0, 10), "kept in r\n");
  EXPECT_EQ(Value("<>vOuter").substr(0, 2), "|\n");
  EXPECT_EQ(Value("<>vStructure").substr(0, 17), "in the structure\n");
  const std::filesystem::path folder = std::filesystem::path(harness_->structure()).parent_path();
  EXPECT_TRUE(std::filesystem::exists(folder / "r.rsrc")) << folder;
}

}  // namespace
