// The character set, font, key and pop-up menu commands in a method of the
// running server, run with q7cli and read back with getvar: a text with
// accents survives the trip to Windows and back, the first font listed
// leads to its number and back, no modifier key is held on a server, and a
// pop-up menu is answered by the daemon's policy, which chooses nothing.
#include <gtest/gtest.h>

#include <string>

#include "app/MethodsServerForTests.h"
#include "app/Q7cliRunForTests.h"

namespace {

using apptest::CliOutcome;

class InputCommandsServerTest : public apptest::MethodsServerFixture {};

TEST_F(InputCommandsServerTest, CharacterSetsFontsKeysAndMenusRunInTheServer) {
  Serve(
      "$t:=\"Gr\"+CHARACTER(159)+\"n caf\"+CHARACTER(142)+CHARACTER(13)+\"x\"\n"
      "$w:=MAC ROMAN TO WINDOWS($t)\n"
      "<>vLength:=NUMBER OF CHARACTERS($w)\n"
      "<>vWindowsCode:=CHARACTER CODE(SUBSTRING($w;3;1))\n"
      "$back:=WINDOWS TO MAC ROMAN($w)\n"
      "<>vSame:=(NUMBER OF CHARACTERS($back)=NUMBER OF CHARACTERS($t))\n"
      "<>vMacCode:=CHARACTER CODE(SUBSTRING($back;3;1))\n"
      "<>vAccent:=CHARACTER CODE(SUBSTRING($back;9;1))\n"
      "TEXT ARRAY($fonts;0)\n"
      "GET FONT LIST($fonts)\n"
      "<>vFonts:=ARRAY SIZE($fonts)\n"
      "<>vFirst:=$fonts{1}\n"
      "<>vBack:=FONT NAME(FONT NUMBER($fonts{1}))\n"
      "<>vShift:=SHIFT DOWN\n"
      "<>vOption:=OPTION KEY PRESSED\n"
      "<>vCommand:=COMMAND KEY PRESSED\n"
      "<>vChoice:=POP UP MENU(\"One;Two\")\n");
  const CliOutcome run = Cli({"run", "CountTables"});
  EXPECT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  EXPECT_EQ(Value("<>vLength").substr(0, 3), "12\n");  // the carriage return gained its line feed
  EXPECT_EQ(Value("<>vWindowsCode").substr(0, 4), "252\n");
  EXPECT_EQ(Value("<>vSame").substr(0, 5), "true\n");
  EXPECT_EQ(Value("<>vMacCode").substr(0, 4), "159\n");
  EXPECT_EQ(Value("<>vAccent").substr(0, 4), "142\n");
  EXPECT_EQ(Value("<>vFonts").substr(0, 2), "3\n");
  EXPECT_EQ(Value("<>vFirst").substr(0, 12), "DejaVu Sans\n");
  EXPECT_EQ(Value("<>vBack").substr(0, 12), "DejaVu Sans\n");
  for (const char* key : {"<>vShift", "<>vOption", "<>vCommand"})
    EXPECT_EQ(Value(key).substr(0, 6), "false\n") << key;
  EXPECT_EQ(Value("<>vChoice").substr(0, 2), "0\n");
  EXPECT_TRUE(harness_->server().WaitFor("menu (PopUpMenuSelect)")) << Log();
}

}  // namespace
