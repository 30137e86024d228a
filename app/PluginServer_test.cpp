// The real q7server with a trusted plug-in folder holding the C test
// plug-in: a method run through q7cli calls the plug-in's "Sum" and gets its
// answer, and the plug-in's record shows what it was told: the start with
// the host's entry point, the method's process starting and ending, and the
// end at quit. A folder group members may write is refused with its log line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "app/ServerHarnessForTests.h"
#include "platform/TestTempFolder.h"

namespace {

class PluginServerTest : public apptest::MethodsServerFixture {
 protected:
  void SetUp() override {
    MakeFolderWithTrustedPlugin("q7plugins.",
                                std::string(Q7_TEST_PLUGIN_FOLDER) + "/SumPlugin.bundle");
    record_ = dir_ + "/record.txt";
    setenv("Q7_TEST_PLUGIN_RECORD", record_.c_str(), 1);
    // AddUp calls the plug-in's first command by its reference (id 15100,
    // command 1, between the Mac Roman reference marks), as the tokenizer
    // writes a plug-in call.
    std::filesystem::create_directories(dir_ + "/methods");
    std::ofstream(dir_ + "/methods/AddUp.txt") << "<>vTotal:=\xD4"
                                                  "15100;1\xD4(20;22)\n";
    // PluginAccess lists the plug-ins, gives Sum to the group "Sales" and
    // reads it back.
    std::ofstream(dir_ + "/methods/PluginAccess.txt")
        << "LONGINT ARRAY(aCodes;0)\nTEXT ARRAY(aNames;0)\nGET PLUGIN LIST(aCodes;aNames)\n"
           "<>vPlugins:=\"\"\nFor($i;1;ARRAY SIZE(aCodes))\n"
           "<>vPlugins:=<>vPlugins+VALUE AS TEXT(aCodes{$i})+\"=\"+aNames{$i}+\",\"\nEnd for\n"
           "SET PLUGIN ACCESS(15100;\"Sales\")\n<>vSetOK:=OK\n"
           "<>vGroup:=PLUGIN ACCESS(15100)\n"
           "SET PLUGIN ACCESS(4711;\"Sales\")\n<>vUnknownOK:=OK\n";
    // ChartCommand calls a command of the chart module by its name, which
    // tokenizes as the built-in's command 13.
    std::ofstream(dir_ + "/methods/ChartCommand.txt")
        << "<>vChartText:=\"none\"\n<>vChartError:=CT_GetLastError(<>vChartText)\n";
    // --- areacmds: the chart commands' errors ---
    // ChartFailing installs ChartOnError as the error method (command 14),
    // gives an area command a reference no open area has, and reads the
    // last error (command 13); ChartOnError keeps its three parameters.
    // ChartOwnError, in a process of its own, runs a command that succeeds
    // and reads its own last error.
    std::ofstream(dir_ + "/methods/ChartOnError.txt")
        << "<>vOnErrorArea:=$1\n<>vOnErrorCode:=$2\n<>vOnErrorText:=$3\n";
    std::ofstream(dir_ + "/methods/ChartFailing.txt")
        << "vMethod:=\"ChartOnError\"\nCT_SetErrorMethod(vMethod)\n"
           "vArea:=424242\nvMask:=1\nCT_SetEventMask(vArea;vMask)\n"
           "<>vFailText:=\"none\"\n<>vFailError:=CT_GetLastError(<>vFailText)\n";
    std::ofstream(dir_ + "/methods/ChartOwnError.txt")
        << "vArea:=-1\nvMask:=0\nCT_SetEventMask(vArea;vMask)\n"
           "<>vOwnText:=\"none\"\n<>vOwnError:=CT_GetLastError(<>vOwnText)\n";
    // --- end areacmds ---
    ASSERT_TRUE(apptest::GenerateFromMethodsFolder(dir_ + "/methods", dir_ + "/db"));
  }
  void TearDown() override {
    MethodsServerFixture::TearDown();
    unsetenv("Q7_TEST_PLUGIN_RECORD");
  }
  void Serve() { ServeFolder("trusted-plugin-folder = " + trusted_ + "\n", dir_ + "/db"); }
  std::vector<std::string> Record() {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string record_;
};

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(PluginServerTest, AMethodCallsThePluginsSumAndThePluginHearsOfItsProcess) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  EXPECT_NE(Log().find("plug-in Sum (" + trusted_ + "/SumPlugin.bundle, id 15100) is loaded"),
            std::string::npos)
      << Log();
  const apptest::CliOutcome run = Cli({"run", "AddUp"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  ASSERT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  const std::string process = run.out.substr(9, run.out.find('\n') - 9);
  const apptest::CliOutcome total = Cli({"getvar", "1", "<>vTotal"});
  EXPECT_NE(total.out.find("value: 42\n"), std::string::npos) << total.out << total.err;
  // The client's plug-in table: the three built-in registrations and Sum.
  const apptest::CliOutcome table = Cli({"raw", "60"});
  EXPECT_NE(table.out.find("error: 0\nlength: " + std::to_string(4 * 158) + "\n"),
            std::string::npos)
      << table.out << table.err;

  // The server hears of the client's going only when its process reads the
  // closed connection: wait for that before the quit, which ends the
  // plug-ins first.
  const auto clientEnded = [&] {
    for (const auto& line : Record())
      if (line.rfind("client-ends ", 0) == 0) return true;
    return false;
  };
  for (int i = 0; i < 300 && !clientEnded(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
  harness_.reset();
  const std::vector<std::string> record = Record();
  std::ostringstream shown;
  for (const auto& line : record) shown << line << "\n";
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.front().rfind("start 0x", 0), 0u) << shown.str();
  EXPECT_TRUE(Has(record, "process-starts " + process)) << shown.str();
  EXPECT_TRUE(Has(record, "command 1")) << shown.str();
  EXPECT_TRUE(Has(record, "process-ends " + process)) << shown.str();
  // The connection that asked for the table, and its end.
  bool clientList = false;
  bool clientEnds = false;
  for (const auto& line : record) {
    clientList |= line.rfind("client-list ", 0) == 0;
    clientEnds |= line.rfind("client-ends ", 0) == 0;
  }
  EXPECT_TRUE(clientList) << shown.str();
  EXPECT_TRUE(clientEnds) << shown.str();
  EXPECT_EQ(record.back(), "end") << shown.str();
  // The process heard of starting before the command, and of ending after.
  // Process numbers are used again once free, so an earlier process of the
  // same number may have come and gone before.
  const auto command = std::find(record.begin(), record.end(), "command 1");
  ASSERT_NE(command, record.end()) << shown.str();
  EXPECT_NE(
      std::find(std::make_reverse_iterator(command), record.rend(), "process-starts " + process),
      record.rend())
      << shown.str();
  EXPECT_NE(std::find(command, record.end(), "process-ends " + process), record.end())
      << shown.str();
}

// The chart module is the built-in plug-in 14500 with its code: it hears the
// start (the chart engine started first, then its globals built over the
// host, version 2053) and, at the quit,
// the end; a method calling one of its commands by name ends without an
// error; a command given a closed area fails with error 1, which the error
// method hears of and command 13 reads back with its text, while another
// client's process reads its own last error 0; the sanitizer build exits 0
// with nothing leaked.
TEST_F(PluginServerTest, TheChartModuleStartsRunsAMethodsCommandAndShutsDownAtTheQuit) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  EXPECT_NE(Log().find("the chart module is started (host 2053, commands enabled)"),
            std::string::npos)
      << Log();
  const size_t engine = Log().find("the chart engine is started");
  EXPECT_NE(engine, std::string::npos) << Log();
  EXPECT_LT(engine, Log().find("the chart module is started")) << Log();
  // The types the start-up installed (each type library adds its own
  // block); the line lists them by type byte.
  std::vector<int> installedTypes = {
      // --- column: the column chart ---
      2,
      // --- end column ---
      // --- line2d: the area and line charts ---
      1, 4, 5,
      // --- end line2d ---
      // --- frame3d: the 3D column, line, area, surface, triangle and spike ---
      100, 101, 102, 103, 104, 105,
      // --- end frame3d ---
      // --- pie: the picture and pie charts ---
      3, 6,
      // --- end pie ---
      // --- xy: the XY chart and its request over shared X values ---
      8, 80,
      // --- end xy ---
      // --- polar: the polar chart ---
      7,
      // --- end polar ---
  };
  std::sort(installedTypes.begin(), installedTypes.end());
  const size_t typesLine = Log().find("the chart types are installed:");
  ASSERT_NE(typesLine, std::string::npos) << Log();
  std::string expectedTypes = "the chart types are installed:";
  for (int type : installedTypes) expectedTypes += " " + std::to_string(type);
  EXPECT_EQ(Log().substr(typesLine, Log().find('\n', typesLine) - typesLine), expectedTypes)
      << Log();
  const apptest::CliOutcome run = Cli({"run", "ChartCommand"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  // --- areacmds: the chart commands' errors, per process ---
  const apptest::CliOutcome failing = Cli({"run", "ChartFailing"});
  ASSERT_EQ(failing.exit, 0) << failing.err << Log();
  EXPECT_NE(failing.out.find("\nended: yes\nerror: 0\n"), std::string::npos)
      << failing.out << Log();
  const apptest::CliOutcome own = Cli({"run", "ChartOwnError"});
  ASSERT_EQ(own.exit, 0) << own.err << Log();
  EXPECT_NE(own.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << own.out << Log();
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"<>vFailError", "1"},
           {"<>vFailText", "The chart area is not open."},
           {"<>vOnErrorArea", "0"},
           {"<>vOnErrorCode", "1"},
           {"<>vOnErrorText", "The chart area is not open."},
           {"<>vOwnError", "0"},
           {"<>vOwnText", ""}}) {
    const apptest::CliOutcome got = Cli({"getvar", "1", name});
    EXPECT_NE(got.out.find("value: " + value + "\n"), std::string::npos) << name << "\n"
                                                                         << got.out << got.err;
  }
  // --- end areacmds ---
  EXPECT_EQ(Log().find("the chart module is shut down"), std::string::npos) << Log();
  ASSERT_TRUE(harness_->StopWithInterrupt()) << Log();
  const std::string log = Log();
  harness_.reset();
  EXPECT_NE(log.find("the chart module is shut down"), std::string::npos) << log;
}

// The access commands work on the registry of the running server: its
// entries in table order, a plug-in's group stored and read back, a code
// no plug-in has refused.
TEST_F(PluginServerTest, ThePluginAccessCommandsSeeTheLoadedPlugins) {
  ASSERT_NO_FATAL_FAILURE(Serve());
  const apptest::CliOutcome run = Cli({"run", "PluginAccess"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  ASSERT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  const apptest::CliOutcome plugins = Cli({"getvar", "1", "<>vPlugins"});
  EXPECT_NE(plugins.out.find("15100=Sum,\n"), std::string::npos) << plugins.out << plugins.err;
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"<>vSetOK", "1"}, {"<>vGroup", "Sales"}, {"<>vUnknownOK", "0"}}) {
    const apptest::CliOutcome got = Cli({"getvar", "1", name});
    EXPECT_NE(got.out.find("value: " + value + "\n"), std::string::npos) << name << "\n"
                                                                         << got.out << got.err;
  }
}

TEST_F(PluginServerTest, AGroupWritableTrustedFolderIsRefusedWithItsLogLine) {
  chmod(trusted_.c_str(), 0770);
  ASSERT_NO_FATAL_FAILURE(Serve());
  EXPECT_NE(Log().find("the trusted plug-in folder " + trusted_ + " is refused: " + trusted_ +
                       " may be written by group or others"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Log().find("plug-in Sum"), std::string::npos) << Log();
  EXPECT_TRUE(Record().empty());
}

}  // namespace
