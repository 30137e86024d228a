// The real q7server with a trusted plug-in folder holding the C plug-in
// Walk: a method run through q7cli makes five customers, selects four and
// hands the selection to the plug-in, which walks it through the host entry
// point, reading each record's ID and writing it back raised by 100. q7cli
// then reads what the plug-in answered and what the records hold now, and
// what the plug-in was told of the structure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace {

class PluginWalkServerTest : public apptest::MethodsServerFixture {
 protected:
  void SetUp() override {
    MakeFolderWithTrustedPlugin("q7walk.",
                                std::string(Q7_TEST_PLUGIN_FOLDER) + "/WalkPlugin.bundle");
    // The plug-in's commands by their reference (id 15200, command n).
    std::filesystem::create_directories(dir_ + "/methods");
    std::ofstream(dir_ + "/methods/WalkCustomers.txt") << "For($i;1;5)\n"
                                                          "CREATE RECORD([Customers])\n"
                                                          "[Customers]ID:=$i\n"
                                                          "SAVE RECORD([Customers])\n"
                                                          "End for\n"
                                                          "QUERY([Customers];[Customers]ID;>=;2)\n"
                                                          "<>vWalked:=\xD4"
                                                          "15200;1\xD4(1;1)\n"
                                                          "ALL RECORDS([Customers])\n"
                                                          "<>vSum:=SUM([Customers]ID)\n"
                                                          "<>vDescribed:=\"\"\n"
                                                          "\xD4"
                                                          "15200;3\xD4(1;<>vDescribed)\n";
    ASSERT_TRUE(apptest::GenerateFromMethodsFolder(dir_ + "/methods", dir_ + "/db"));
  }
  void Serve() { ServeFolder("trusted-plugin-folder = " + trusted_ + "\n", dir_ + "/db"); }
};

TEST_F(PluginWalkServerTest, APluginWalksAndChangesTheSelectionAMethodHandsIt) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  ASSERT_NE(Log().find("plug-in Walk (" + trusted_ + "/WalkPlugin.bundle, id 15200) is loaded"),
            std::string::npos)
      << Log();
  const apptest::CliOutcome run = Cli({"run", "WalkCustomers"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  ASSERT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  // The plug-in read IDs 2 to 5 ...
  const apptest::CliOutcome walked = Cli({"getvar", "1", "<>vWalked"});
  EXPECT_NE(walked.out.find("value: 14\n"), std::string::npos) << walked.out << walked.err;
  // ... and saved each raised by 100: 1 + 102 + 103 + 104 + 105.
  const apptest::CliOutcome sum = Cli({"getvar", "1", "<>vSum"});
  EXPECT_NE(sum.out.find("value: 415\n"), std::string::npos) << sum.out << sum.err;
  // What the structure selectors told it: three tables, [Customers] of
  // seven fields, the first the longint ID.
  const apptest::CliOutcome described = Cli({"getvar", "1", "<>vDescribed"});
  EXPECT_NE(described.out.find("value: 3 Customers 7 ID:9\n"), std::string::npos)
      << described.out << described.err;
}

}  // namespace
