// Resource files made, written and read back by a method of the running
// server: the stack the opening makes for them, the commands registered at
// start-up, and the structure's resource file the commands fall back on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"

namespace {

using apptest::CliOutcome;

using ResourceCommandsServerTest = apptest::MethodsServerFixture;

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
