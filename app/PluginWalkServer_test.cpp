// The real q7server with a trusted plug-in folder holding the C plug-in
// Walk: a method run through q7cli makes five customers, selects four and
// hands the selection to the plug-in, which walks it through the host entry
// point, reading each record's ID and writing it back raised by 100. q7cli
// then reads what the plug-in answered and what the records hold now, and
// what the plug-in was told of the structure.
#include <gtest/gtest.h>
#include <signal.h>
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
#include "engine/data/log/LogFileReader.h"
#include "platform/Files.h"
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
    // A new log asked of the host by the plug-in (NewLog, command 7): after
    // two saves in the log the method starts, and in a transaction.
    std::ofstream(dir_ + "/methods/PluginNewLog.txt") << "SELECT LOG FILE(\"Journal\")\n"
                                                         "For($i;1;2)\n"
                                                         "CREATE RECORD([Customers])\n"
                                                         "[Customers]ID:=$i\n"
                                                         "SAVE RECORD([Customers])\n"
                                                         "End for\n"
                                                         "<>vNext:=\"Journal B\"\n"
                                                         "<>vNewLog:=\xD4"
                                                         "15200;7\xD4(<>vNext)\n"
                                                         "<>vLogName:=LOG FILE TEXT\n"
                                                         "CREATE RECORD([Customers])\n"
                                                         "[Customers]ID:=3\n"
                                                         "SAVE RECORD([Customers])\n";
    std::ofstream(dir_ + "/methods/PluginNewLogInTransaction.txt") << "START TRANSACTION\n"
                                                                      "CREATE RECORD([Customers])\n"
                                                                      "[Customers]ID:=99\n"
                                                                      "SAVE RECORD([Customers])\n"
                                                                      "<>vNext:=\"Other\"\n"
                                                                      "<>vNewLog:=\xD4"
                                                                      "15200;7\xD4(<>vNext)\n"
                                                                      "CANCEL TRANSACTION\n"
                                                                      "<>vLogName:=LOG FILE TEXT\n";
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

// A plug-in that asks the host for a new log under a name gets it beside
// the log in use, which keeps every action under its own name (nothing is
// renamed, so no kill can leave the database without its log); in a
// transaction it is refused with 1405 and the log stays. Killed, the server
// comes back with the new log and every saved record.
TEST_F(PluginWalkServerTest, APluginsNewLogTakesOverBesideTheLogInUse) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  const std::string live = harness_->folder();
  struct Step {
    const char* method;
    const char* answer;  // the plug-in's: the host's error word
    const char* logName;
  };
  for (const Step& s : {Step{"PluginNewLog", "0", "Journal B"},
                        Step{"PluginNewLogInTransaction", "1405", "Journal B"}}) {
    SCOPED_TRACE(s.method);
    const apptest::CliOutcome run = Cli({"run", s.method});
    ASSERT_EQ(run.exit, 0) << run.out << run.err << Log();
    ASSERT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
    EXPECT_EQ(Value("<>vNewLog"), std::string(s.answer) + "\n");
    EXPECT_EQ(Value("<>vLogName"), std::string(s.logName) + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(live + "/Other"));

  harness_->server().Signal(SIGKILL);
  (void)harness_->server().Exit();
  ASSERT_TRUE(harness_->StartAgain()) << Log();
  ASSERT_TRUE(harness_->server().WaitFor("serving")) << Log();
  const apptest::CliOutcome inUse = Cli({"logfile"});
  EXPECT_EQ(inUse.out, "log-file: Journal B\n") << inUse.err << Log();
  ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
  LogFileReader old(FSRef{live + "/Journal"});
  ASSERT_EQ(old.Open(), 0);
  ASSERT_EQ(old.Parse(false), 0);
  EXPECT_GE(old.GetActionsParsed(), 2u) << "the two saves before the new log";
  LogFileReader next(FSRef{live + "/Journal B"});
  ASSERT_EQ(next.Open(), 0);
  EXPECT_EQ(next.GetFileHeader().FirstAction(), old.GetFileHeader().EndAction());
  EXPECT_GT(next.GetFileHeader().EndAction(), next.GetFileHeader().FirstAction())
      << "the third save, in the new log";
  harness_.reset();
}

}  // namespace
